/*
 * Reads a tar archive as it streams in, recording each entry's path and type but keeping the
 * contents of just one wanted file. Feed accepts pieces of any size and moves between three
 * states: collecting a 512-byte header block, taking entry data, and skipping padding. A full
 * block goes to header, finished data to endOfData, and Finish tells whether the archive ended at
 * a proper place. The first error sticks and makes later calls return false.
 */
#include "tar_entries.h"

#include <algorithm>
#include <cstdlib>

namespace qc::sim {
namespace {

constexpr size_t kBlock = 512;

std::string field(const char* p, size_t n) { return std::string(p, std::find(p, p + n, '\0')); }

// Stops at the first character that is not an octal digit, so "00000001750" and a NUL give 1000. A
// field without digits returns false.
bool octal(const char* p, size_t n, size_t& out) {
  out = 0;
  size_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  bool any = false;
  for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i, any = true) out = out * 8 + static_cast<size_t>(p[i] - '0');
  return any;
}

// Makes different spellings of a path equal: "./src/" becomes "src", and "./" becomes empty.
std::string cleaned(std::string path) {
  while (path.rfind("./", 0) == 0) path.erase(0, 2);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// The "path" record of a pax extended header ("LEN path=VALUE\n" records).
std::string paxPath(const std::string& records) {
  for (size_t at = 0; at < records.size();) {
    size_t space = records.find(' ', at);
    if (space == std::string::npos) break;
    size_t len = std::strtoul(records.c_str() + at, nullptr, 10);
    // LEN counts the whole record, its own digits and the newline included: "12 path=a/b\n" is 12
    // long and yields "a/b". The last test keeps the length below from wrapping under zero.
    if (len == 0 || at + len > records.size() || space + 2 > at + len) break;
    std::string record = records.substr(space + 1, at + len - space - 2);
    if (record.rfind("path=", 0) == 0) return record.substr(5);
    at += len;
  }
  return "";
}

// These are the two bytes that open a gzip stream.
bool compressed(const std::string& start) {
  return start.size() >= 2 && static_cast<unsigned char>(start[0]) == 0x1f &&
         static_cast<unsigned char>(start[1]) == 0x8b;
}

}  // namespace

bool TarReader::fail(const char* message) {
  if (error_.empty()) error_ = message;
  return false;
}

bool TarReader::Feed(const char* data, size_t size) {
  if (!error_.empty()) return false;
  // Bytes after the end of the archive are ignored, not refused.
  while (size > 0 && !ended_) {
    if (inData_) {
      size_t n = std::min(size, dataLeft_);
      if (keeping_) data_.append(data, n);
      data += n, size -= n, dataLeft_ -= n;
      if (dataLeft_ == 0) endOfData();
      continue;
    }
    if (padLeft_ > 0) {
      size_t n = std::min(size, padLeft_);
      data += n, size -= n, padLeft_ -= n;
      continue;
    }
    // A header may be split over several calls, so block_ collects it until it is full.
    size_t n = std::min(size, kBlock - block_.size());
    block_.append(data, n);
    data += n, size -= n;
    if (block_.size() == kBlock && !header()) return false;
  }
  return true;
}

// A whole header block: the end of the archive, or the start of an entry.
bool TarReader::header() {
  const char* h = block_.data();
  if (!started_ && compressed(block_))
    return fail("compressed build contexts are not supported by the simulator; send the context uncompressed");
  started_ = true;
  if (std::all_of(h, h + kBlock, [](char ch) { return ch == '\0'; })) {
    ended_ = true;
    return true;
  }
  size_t size = 0;
  if (!octal(h + 124, 12, size)) return fail("the build context is not a tar archive");
  // Old archives mark a regular file with a NUL type; it is treated as '0'.
  type_ = h[156] == '\0' ? '0' : h[156];
  name_ = field(h, 100);
  // ustar splits long paths: prefix "a/b" and name "c.txt" make "a/b/c.txt".
  if (std::string(h + 257, 5) == "ustar" && h[345] != '\0') name_ = field(h + 345, 155) + "/" + name_;
  if (type_ != 'x' && type_ != 'L' && type_ != 'g' && !longName_.empty()) name_ = longName_;
  // Data is kept for long-name entries and the wanted file; the rest is dropped as it passes, so a
  // large context is not held in memory.
  keeping_ = type_ == 'x' || type_ == 'L' || ((type_ == '0' || type_ == '7') && cleaned(name_) == keep_);
  data_.clear();
  dataLeft_ = size;
  // Size 1000 leaves 24 bytes of padding; the outer remainder makes size 1024 give 0 instead of
  // 512.
  padLeft_ = (kBlock - size % kBlock) % kBlock;
  block_.clear();
  inData_ = true;
  // Without this, an empty entry at the very end would leave inData_ set and Finish would report a
  // cut archive.
  if (size == 0) endOfData();
  return true;
}

// An entry's data is complete: it is recorded (or, for a long name, remembered for the next).
void TarReader::endOfData() {
  inData_ = false;
  if (type_ == 'x' || type_ == 'L') {
    longName_ = type_ == 'x' ? paxPath(data_) : field(data_.data(), data_.size());
  } else if (type_ != 'g') {
    // A long name serves one entry only. When a path occurs twice, the later entry replaces the
    // earlier.
    longName_.clear();
    entries_[cleaned(name_)] = TarEntry{type_, keeping_ ? std::move(data_) : std::string()};
  }
  data_.clear();
}

bool TarReader::Finish() {
  if (!error_.empty()) return false;
  // Compressed input shorter than one block never reaches header, so it is recognised here.
  if (!started_ && compressed(block_))
    return fail("compressed build contexts are not supported by the simulator; send the context uncompressed");
  // An archive may end without its closing blocks, but not inside an entry or its padding.
  if (ended_ || (block_.empty() && !inData_ && padLeft_ == 0)) return true;
  return fail("the build context's tar archive is cut short");
}

}  // namespace qc::sim
