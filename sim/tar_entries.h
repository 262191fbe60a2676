// The entries of a tar archive (ustar, with the long names of the pax and GNU forms), read as a
// build context arrives: piece by piece, without holding the archive.
#pragma once

#include <map>
#include <string>

namespace qc::sim {

struct TarEntry {
  char type = '0';      // '0' regular file, '5' directory, '2' symbolic link, ...
  std::string content;  // only for the file the reader was asked to keep
};

// Takes an archive in pieces of any size and keeps every entry's path (a leading "./" and a
// trailing "/" taken off) and type, and the content of the one regular file named `keep`: a
// build needs its Dockerfile's text and the names of the rest, so the rest is never held.
class TarReader {
 public:
  explicit TarReader(std::string keep) : keep_(std::move(keep)) {}

  // The next piece. False once the archive is known to be bad (compressed, or a header that is
  // not a tar header); later pieces are then ignored.
  bool Feed(const char* data, size_t size);
  // After the last piece: false when the archive is bad or cut short.
  bool Finish();

  const std::map<std::string, TarEntry>& entries() const { return entries_; }
  const std::string& error() const { return error_; }

 private:
  bool header();
  void endOfData();
  bool fail(const char* message);

  std::string keep_;
  std::map<std::string, TarEntry> entries_;
  std::string error_;
  std::string block_;     // the header being gathered
  bool started_ = false;  // a first header block has been looked at
  bool ended_ = false;    // the closing zero block was seen
  char type_ = '0';       // the entry whose data is being read
  std::string name_;
  bool keeping_ = false;  // its data is gathered (long names, pax records, the kept file)
  std::string data_;
  size_t dataLeft_ = 0;  // its data still to come
  size_t padLeft_ = 0;   // then the padding to the next 512-byte block
  bool inData_ = false;
  std::string longName_;  // from a preceding pax or GNU long-name entry
};

}  // namespace qc::sim
