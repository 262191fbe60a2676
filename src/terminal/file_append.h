// Files that records are appended to, as descriptors WriteFd (terminal/console.h) writes to;
// they are closed with CloseDescriptor (support/unique_descriptor.h).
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

}  // namespace qc
