// Process-wide settings made once at start-up. One implementation per platform
// (process_setup_posix.cpp here).
#pragma once

namespace qc {

// A write beyond the file-size limit then fails (EFBIG) and is reported like a full disk,
// instead of a signal ending the process half-way through replacing a file. Programs started
// through support/process.h get the default action back. A no-op where no such signal exists.
void IgnoreFileSizeLimitSignal();

}  // namespace qc
