// What identifies one file on disk, so that a later look can tell whether the file at a path is
// still the very same one, unchanged: the path it resolves to, its size, its times at the
// system's full resolution and its file number. One implementation per platform
// (file_identity_posix.cpp and file_identity_win32.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qc {

struct FileIdentity {
  std::string canonicalPath;  // symbolic links and "." / ".." resolved
  std::uint64_t size = 0;
  std::string modified;    // the last change of the contents, in the platform's own units
  std::string changed;     // the last change of the contents or the entry's attributes
  std::string fileNumber;  // the device (volume) and the file's number on it

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file that `path` names, symbolic links followed; nothing when it cannot
// be queried.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

}  // namespace qc
