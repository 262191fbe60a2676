// Process-wide settings made once at start-up. One implementation per platform
// (process_setup_posix.cpp and process_setup_win32.cpp).
#pragma once

namespace qc {

// Holds each of the standard descriptors (input, output, errors) that the process started
// without open on the null device, opened the other way round from its use: input for writing,
// output and errors for reading. No file or socket opened later can then take such a slot and
// receive what was meant for the stream, and a read or write on it still fails as on a closed
// one. Called first thing, before anything is opened. A no-op where the C runtime's streams
// cannot be taken over by files or sockets opened later.
void HoldClosedStandardDescriptors();

// A write beyond the file-size limit then fails (EFBIG) and is reported like a full disk,
// instead of a signal ending the process half-way through replacing a file. Programs started
// through support/process.h get the default action back. A no-op where no such signal exists.
void IgnoreFileSizeLimitSignal();

// Standard output and errors carry bytes as they are: a "\n" written through the C or C++
// library stays one byte, as on every other path the plug-in writes by. A no-op where the C
// library never translates line ends. (Standard input keeps the platform's line ends removed.)
void UseBinaryStandardStreams();

}  // namespace qc
