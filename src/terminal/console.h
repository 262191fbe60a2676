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
bool WriteStdout(std::string_view text);
bool WriteStderr(std::string_view text);

// An unbuffered stream over WriteStdout: every write of the stream reaches the descriptor at
// once, so it stays in order with other writers and with child processes.
std::ostream& StdoutStream();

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
