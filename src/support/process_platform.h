// The system calls behind support/process.h, one implementation per platform
// (process_posix.cpp here).
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace qc::process_platform {

// 0 when `path` names an executable regular file, else the reason it is not one as a system
// error number (<cerrno>: ENOENT, EISDIR, EACCES, ...).
int ExecutableStatus(const std::string& path);

// Starts `program` (a resolved path) with `argv`, wires its streams as `options` ask, calls
// options.whileRunning once it runs, feeds its input, collects its output and waits for it.
// Fills `result`: started, startError, exitStatus and output.
void Run(const std::string& program, const std::vector<std::string>& argv, const ProcessOptions& options,
         ProcessResult& result);

}  // namespace qc::process_platform
