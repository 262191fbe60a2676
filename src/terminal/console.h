// The process's console: whether standard output is a terminal, unbuffered writes to the
// standard descriptors, and echo control of standard input for password questions.
// One implementation per platform (console_posix.cpp here).
#pragma once

#include <iosfwd>
#include <memory>
#include <string_view>

#include "support/error.h"

namespace qc {

// Whether the process's standard output is a terminal.
bool StdoutIsTerminal();

// Hands the whole text to the descriptor, retrying on short writes; false when a write failed
// (callers that need not know ignore it). One call never interleaves with another call's text
// on the same pipe or terminal line.
bool WriteFd(int fd, std::string_view text);
bool WriteStderr(std::string_view text);

// Like WriteFd on standard output, but output that cannot be written ends the command: the
// first write that fails is remembered (StdoutWriteError) and raises CommandFailure::Silent(1);
// every later write is dropped, so the command's ending does not fail again.
void WriteStdout(std::string_view text);

// WriteStdout for writers that must not raise (a transfer's body callback runs inside the
// transfer library): false instead of the failure, which is remembered all the same.
bool TryWriteStdout(std::string_view text);

// The first failed write to standard output, as "Could not write to standard output: <system
// text>"; nothing while every write succeeded.
MaybeError StdoutWriteError();

// An unbuffered stream over WriteStdout: every write of the stream reaches the descriptor at
// once, so it stays in order with other writers and with child processes. A failed write turns
// the stream bad (the stream keeps the failure to itself): see EndCommandIfBroken.
std::ostream& StdoutStream();

// Ends the command (CommandFailure::Silent(1)) when `out` failed to write; the stream is made
// good again first, so the command's ending can still go through it.
void EndCommandIfBroken(std::ostream& out);

// Echo control of the process's standard input.
class Console {
 public:
  virtual ~Console() = default;
  // Reads and remembers the input mode; false when standard input is not a terminal.
  virtual bool QueryInputMode() = 0;
  // Sets the remembered mode with echo of typed characters off.
  virtual MaybeError DisableInputEcho() = 0;
  // Puts the remembered mode back.
  virtual void RestoreInputMode() = 0;
};

std::unique_ptr<Console> NewConsole();

}  // namespace qc
