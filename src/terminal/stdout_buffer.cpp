// The standard-output buffer: text is held and handed to the platform's write in large blocks,
// so a listing of many lines costs a few writes instead of one per line. Whatever could show
// up beside it (standard error, a started program, a question waiting for its answer) first
// writes what is held, so the order of everything the user sees stays as it was written.
// On a terminal each write goes out at once: a line appears as soon as it is written. The
// first write to standard output that fails is remembered, and every later one dropped.
#include <atomic>
#include <mutex>
#include <string>

#include "support/failure.h"
#include "support/system_error_text.h"
#include "terminal/console.h"
#include "terminal/console_platform.h"

namespace qc {
namespace {

// The system's error code of the first failed write to standard output; 0 while none failed.
std::atomic<unsigned long> stdoutError{0};

// False when the write failed or an earlier one had (the text is then dropped).
bool writeStdoutNow(std::string_view text) {
  if (stdoutError.load() != 0) return false;
  const unsigned long err = console_platform::WriteToStdout(text);
  if (err == 0) return true;
  unsigned long none = 0;
  stdoutError.compare_exchange_strong(none, err);
  return false;
}

MaybeError stdoutWriteFailure() {
  const unsigned long err = stdoutError.load();
  if (err == 0) return std::nullopt;
  return Error("Could not write to standard output: " + SystemErrorText(err));
}

// Held text reaching this size is written; a text of this size or more is not copied into the
// buffer but written as it is, after what was held.
constexpr size_t kBlock = 256 * 1024;

class StdoutBuffer {
 public:
  // Holds or writes `text`; false when the write failed now or an earlier one had.
  bool Write(std::string_view text) {
    std::lock_guard<std::mutex> lock(mu_);
    if (stdoutWriteFailure()) return false;
    if (text.size() >= kBlock) return flushLocked() && writeStdoutNow(text);
    held_.append(text);
    if (held_.size() >= kBlock || lineByLine_) return flushLocked();
    return true;
  }

  bool WriteNow(std::string_view text) {
    std::lock_guard<std::mutex> lock(mu_);
    return flushLocked() && writeStdoutNow(text);
  }

  bool Flush() {
    std::lock_guard<std::mutex> lock(mu_);
    return flushLocked();
  }

  // Remembers `err` as the first failure unless one came before, and raises the command's end.
  [[noreturn]] void FailWith(unsigned long err) {
    std::lock_guard<std::mutex> lock(mu_);
    unsigned long none = 0;
    stdoutError.compare_exchange_strong(none, err);
    raised_ = true;
    throw CommandFailure::Silent(1);
  }

  // A caller that was told of the failure (a false answer) deals with it: no later write raises it.
  bool Told(bool ok) {
    if (!ok) {
      std::lock_guard<std::mutex> lock(mu_);
      raised_ = true;
    }
    return ok;
  }

  // True once for a failure that no caller has raised or been told of yet: that caller raises it.
  bool TakeUnraisedFailure() {
    std::lock_guard<std::mutex> lock(mu_);
    if (raised_ || !stdoutWriteFailure()) return false;
    raised_ = true;
    return true;
  }

  void SetLineByLine(bool on) {
    std::lock_guard<std::mutex> lock(mu_);
    lineByLine_ = on;
    if (on) flushLocked();
  }

 private:
  bool flushLocked() {
    if (held_.empty()) return !stdoutWriteFailure();
    const bool ok = writeStdoutNow(held_);
    held_.clear();
    // A large listing's buffer is not kept beyond the block it needs.
    if (held_.capacity() > 2 * kBlock) held_.shrink_to_fit();
    return ok;
  }

  std::mutex mu_;
  std::string held_;
  bool lineByLine_ = false;  // standard output is a terminal: every write goes out at once
  bool raised_ = false;
};

// Never destroyed: std::cerr is tied to standard output's stream, and the standard streams
// are flushed at exit after the static objects of this file are gone.
StdoutBuffer& buffer() {
  static StdoutBuffer* held = new StdoutBuffer;
  return *held;
}

// False for a failure no caller has raised or been told of yet: the caller is the one to end
// the command for it.
bool unlessUnraised(bool ok) { return ok || !buffer().TakeUnraisedFailure(); }

void raiseIfFailed(bool ok) {
  if (!unlessUnraised(ok)) throw CommandFailure::Silent(1);
}

}  // namespace

void WriteStdout(std::string_view text) { raiseIfFailed(buffer().Write(text)); }

bool WriteStdoutWithoutRaising(std::string_view text) { return unlessUnraised(buffer().Write(text)); }

bool TryWriteStdout(std::string_view text) { return buffer().Told(buffer().WriteNow(text)); }

void FailIfStdoutRefusesWrites() {
  if (const unsigned long err = console_platform::StdoutRefusesWrites()) buffer().FailWith(err);
}

void FlushStdout() { raiseIfFailed(buffer().Flush()); }

bool TryFlushStdout() { return buffer().Told(buffer().Flush()); }

void FlushStdoutQuietly() { buffer().Flush(); }

MaybeError StdoutWriteError() {
  buffer().Flush();
  return stdoutWriteFailure();
}

// Any descriptor: standard error, or a trace file that may be the very file standard output
// goes to.
bool WriteFd(int fd, std::string_view text) {
  buffer().Flush();
  return console_platform::WriteToFd(fd, text) == 0;
}

void WriteStdoutLineByLine(bool onTerminal) { buffer().SetLineByLine(onTerminal); }

bool WriteStderr(std::string_view text) {
  buffer().Flush();
  return console_platform::WriteToStderr(text) == 0;
}

}  // namespace qc
