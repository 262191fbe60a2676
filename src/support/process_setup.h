// Process-wide settings made once at start-up. One implementation per platform
// (process_setup_posix.cpp here).
#pragma once

namespace qc {

// A write beyond the file-size limit then fails (EFBIG) and is reported like a full disk,
// instead of a signal ending the process half-way through replacing a file. Programs started
// through support/process.h get the default action back. A no-op where no such signal exists.
void IgnoreFileSizeLimitSignal();

// Standard output and errors carry bytes as they are: a "\n" written through the C or C++
// library stays one byte, as on every other path the plug-in writes by. A no-op where the C
// library never translates line ends. (Standard input keeps the platform's line ends removed.)
void UseBinaryStandardStreams();

}  // namespace qc
