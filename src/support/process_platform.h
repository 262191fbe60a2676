// The system calls behind support/process.h, one implementation per platform
// (process_posix.cpp and process_win32.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace qc::process_platform {

// 0 when `path` names an executable regular file, else the reason it is not one as a system
// error number (<cerrno>: ENOENT, EISDIR, EACCES, ...).
int ExecutableStatus(const std::string& path);

// Appends to `collected` as much of `data` as the capture limit `limit` (0: none) leaves room
// for; true when `data` went beyond it (process.cpp, for both platforms' readers).
bool KeepCaptured(std::string& collected, std::string_view data, size_t limit);

// Starts `program` (a resolved path) with `argv`, wires its streams as `options` ask, calls
// options.whileRunning once it runs, feeds its input, collects its output and waits for it.
// Fills `result`: started, startError, exitStatus and output.
void Run(const std::string& program, const std::vector<std::string>& argv, const ProcessOptions& options,
         ProcessResult& result);

}  // namespace qc::process_platform
