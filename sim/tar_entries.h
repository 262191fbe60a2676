// The entries of a tar archive (ustar, with the long names of the pax and GNU forms), as a
// build context arrives.
#pragma once

#include <map>
#include <string>

namespace qc::sim {

struct TarEntry {
  char type = '0';  // '0' regular file, '5' directory, '2' symbolic link, ...
  std::string content;
};

// Entries by path, a leading "./" and a trailing "/" taken off. False with `error` set when
// the archive is cut short, compressed or otherwise not a tar archive.
bool ReadTar(const std::string& archive, std::map<std::string, TarEntry>& entries, std::string& error);

}  // namespace qc::sim
