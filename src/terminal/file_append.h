// Files that records are appended to, as descriptors WriteFd (terminal/console.h) writes to.
// One implementation per platform (file_append_posix.cpp and file_append_win32.cpp).
#pragma once

#include <string>

namespace qc {

// The descriptor of the process's standard error.
int StandardErrorDescriptor();

// Opens `path` for appending, creating it with permission bits 0666 (before the process's
// file-creation mask) and never truncating it; child processes do not inherit it.
// The descriptor, or -1 with the system's error number in `error`.
int OpenForAppend(const std::string& path, int& error);

// Closes a descriptor: 0, or the system's error number.
int CloseDescriptor(int fd);

}  // namespace qc
