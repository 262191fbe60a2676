#include "tar_entries.h"

#include <algorithm>
#include <cstdlib>

namespace qc::sim {
namespace {

constexpr size_t kBlock = 512;

std::string field(const char* p, size_t n) { return std::string(p, std::find(p, p + n, '\0')); }

bool octal(const char* p, size_t n, size_t& out) {
  out = 0;
  size_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  bool any = false;
  for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i, any = true) out = out * 8 + static_cast<size_t>(p[i] - '0');
  return any;
}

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
    if (len == 0 || at + len > records.size()) break;
    std::string record = records.substr(space + 1, at + len - space - 2);
    if (record.rfind("path=", 0) == 0) return record.substr(5);
    at += len;
  }
  return "";
}

}  // namespace

bool ReadTar(const std::string& archive, std::map<std::string, TarEntry>& entries, std::string& error) {
  if (archive.size() >= 2 && static_cast<unsigned char>(archive[0]) == 0x1f &&
      static_cast<unsigned char>(archive[1]) == 0x8b) {
    error = "compressed build contexts are not supported by the simulator; send the context uncompressed";
    return false;
  }
  std::string longName;
  size_t at = 0;
  while (at + kBlock <= archive.size()) {
    const char* h = archive.data() + at;
    if (std::all_of(h, h + kBlock, [](char ch) { return ch == '\0'; })) return true;  // end of archive
    size_t size = 0;
    if (!octal(h + 124, 12, size)) {
      error = "the build context is not a tar archive";
      return false;
    }
    size_t dataAt = at + kBlock;
    if (dataAt + size > archive.size()) {
      error = "the build context's tar archive is cut short";
      return false;
    }
    std::string data = archive.substr(dataAt, size);
    char type = h[156] == '\0' ? '0' : h[156];
    at = dataAt + (size + kBlock - 1) / kBlock * kBlock;
    if (type == 'x' || type == 'L') {
      longName = type == 'x' ? paxPath(data) : field(data.data(), data.size());
      continue;
    }
    if (type == 'g') continue;
    std::string name = field(h, 100);
    if (std::string(h + 257, 5) == "ustar" && h[345] != '\0') name = field(h + 345, 155) + "/" + name;
    if (!longName.empty()) name = longName;
    longName.clear();
    entries[cleaned(name)] = TarEntry{type, type == '0' || type == '7' ? data : ""};
  }
  if (at == archive.size()) return true;  // ended without the closing blocks
  error = "the build context's tar archive is cut short";
  return false;
}

}  // namespace qc::sim
