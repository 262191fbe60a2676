// The process's console: whether standard output is a terminal, writes to the standard
// descriptors (standard output buffered above the platform's write), and echo control of
// standard input for password questions. The platform's part is one file per platform
// (console_posix.cpp, console_win32.cpp; its writes behind terminal/console_platform.h); the
// buffer, and the first failure on standard output it remembers, is stdout_buffer.cpp.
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
// on the same pipe or terminal line. Standard output held by the buffer below is written first
// (standard error or a trace file may be where standard output goes too), so the two keep the
// order in which they were written.
bool WriteFd(int fd, std::string_view text);
bool WriteStderr(std::string_view text);

// Standard output is buffered (stdout_buffer.cpp): text is held and written in large blocks,
// or line by line when standard output is a terminal. What is held is written before anything
// goes to standard error (WriteFd, WriteStderr, std::cerr), before a program is started
// (RunProcess), before a question waits for its answer, when StdoutWriteError is asked and
// whenever FlushStdout is called, so the order of everything the user sees stays as written.

// On a terminal (start-up tells: StdoutIsTerminal) every write to standard output goes out at
// once, so each line appears as it is written; elsewhere it is held until a flush point.
void WriteStdoutLineByLine(bool onTerminal);

// Like WriteFd on standard output, but output that cannot be written ends the command: the
// first write that fails is remembered (StdoutWriteError) and raises CommandFailure::Silent(1)
// (from this call, or from the next one when a flush that must not raise found it); every later
// write is dropped, so the command's ending does not fail again.
void WriteStdout(std::string_view text);

// WriteStdout for writers that hand a failure on instead of raising it (the stream of
// StdoutStream): false exactly where WriteStdout would raise, and the caller then ends the
// command; true otherwise, also when the text is dropped after a failure that was raised or
// told already.
bool WriteStdoutWithoutRaising(std::string_view text);

// Writes what is held and then `text` at once (a transfer's body arrives piece by piece and
// each piece is shown as it comes), for writers that must not raise (a transfer's body callback
// runs inside the transfer library): false instead of the failure, which is remembered all the
// same.
bool TryWriteStdout(std::string_view text);

// Writes what is held; a failure raises as WriteStdout does.
void FlushStdout();
// Writes what is held; false when that failed (remembered; the caller deals with it, so no
// later WriteStdout raises it).
bool TryFlushStdout();

// A flush for places that can neither raise nor answer (before a program starts, before
// standard error is written): a failure is remembered and raised by the next WriteStdout.
void FlushStdoutQuietly();

// The first failed write to standard output, as "Could not write to standard output: <system
// text>"; nothing while every write succeeded. What is held is written first, so the answer
// covers everything written so far.
MaybeError StdoutWriteError();

// Ends the command as a failed write to standard output does (the failure remembered for
// StdoutWriteError, CommandFailure::Silent(1)) when standard output is known, before anything
// is written to it, to take no writes: closed when the process started, or open for reading
// only. Called before a request that changes the service's state, whose outcome could not be
// told.
void FailIfStdoutRefusesWrites();

// A stream over WriteStdoutWithoutRaising (held like any other standard output): flush()
// writes what is held (TryFlushStdout). A write that WriteStdout would end the command with,
// or a failed flush, turns the stream bad; nothing is raised through the stream. See
// EndCommandIfBroken.
std::ostream& StdoutStream();

// Ends the command (CommandFailure::Silent(1)) when `out` failed to write; the stream is made
// good again first, so the command's ending can still go through it. The one place a failed
// write through StdoutStream ends the command.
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
