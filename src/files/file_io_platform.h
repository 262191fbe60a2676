// The system calls behind files/file_io.h, one implementation per platform (file_io_posix.cpp
// and file_io_win32.cpp). Failures come back as the operation that failed and the system's
// error number (<cerrno>); file_io.cpp turns them into errors with FileOperationError.
#pragma once

#include <optional>
#include <string>

#include "support/file_mode.h"

namespace qc::file_io_platform {

// What failed: `operation` ("open", "read", "write", ...) is null when nothing did.
struct Failure {
  const char* operation = nullptr;
  int error = 0;
  explicit operator bool() const { return operation != nullptr; }
};

// Reads the whole file into `content` (left empty on failure); operations "open" and "read".
Failure ReadFile(const std::string& path, std::string& content);

// Creates the one directory `dir` with `mode`: 0, or the system's error number.
int CreateDirectory(const std::string& dir, FileMode mode);

// Whether `path` names a directory (following symbolic links).
bool IsDirectory(const std::string& path);

// Whether `path` itself is a symbolic link.
bool IsSymbolicLink(const std::string& path);

// The permission bits of the entry at `path`, when it can be queried.
std::optional<FileMode> PermissionBits(const std::string& path);

// Gives the entry at `path` (following symbolic links) the permission bits `mode`: 0, or the
// system's error number.
int SetPermissionBits(const std::string& path, FileMode mode);

}  // namespace qc::file_io_platform
