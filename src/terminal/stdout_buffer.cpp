// The standard-output buffer: text is held and handed to the platform's write in large blocks,
// so a listing of many lines costs a few writes instead of one per line. Whatever could show
// up beside it (standard error, a started program, a question waiting for its answer) first
// writes what is held, so the order of everything the user sees stays as it was written.
// On a terminal each write goes out at once: a line appears as soon as it is written.
#include <mutex>
#include <string>

#include "support/failure.h"
#include "terminal/console.h"

namespace qc {
namespace {

// Held text reaching this size is written; a text of this size or more is not copied into the
// buffer but written as it is, after what was held.
constexpr size_t kBlock = 256 * 1024;

class StdoutBuffer {
 public:
  // Holds or writes `text`; false when the write failed now or an earlier one had.
  bool Write(std::string_view text) {
    std::lock_guard<std::mutex> lock(mu_);
    if (console_platform::StdoutWriteFailure()) return false;
    if (text.size() >= kBlock) return flushLocked() && console_platform::WriteStdoutNow(text);
    held_.append(text);
    if (held_.size() >= kBlock || lineByLine_) return flushLocked();
    return true;
  }

  bool WriteNow(std::string_view text) {
    std::lock_guard<std::mutex> lock(mu_);
    return flushLocked() && console_platform::WriteStdoutNow(text);
  }

  bool Flush() {
    std::lock_guard<std::mutex> lock(mu_);
    return flushLocked();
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
    if (raised_ || !console_platform::StdoutWriteFailure()) return false;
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
    if (held_.empty()) return !console_platform::StdoutWriteFailure();
    const bool ok = console_platform::WriteStdoutNow(held_);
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

void raiseIfFailed(bool ok) {
  if (!ok && buffer().TakeUnraisedFailure()) throw CommandFailure::Silent(1);
}

}  // namespace

void WriteStdout(std::string_view text) { raiseIfFailed(buffer().Write(text)); }

bool TryWriteStdout(std::string_view text) { return buffer().Told(buffer().WriteNow(text)); }

void FlushStdout() { raiseIfFailed(buffer().Flush()); }

bool TryFlushStdout() { return buffer().Told(buffer().Flush()); }

void FlushStdoutQuietly() { buffer().Flush(); }

MaybeError StdoutWriteError() {
  buffer().Flush();
  return console_platform::StdoutWriteFailure();
}

// Any descriptor: standard error, or a trace file that may be the very file standard output
// goes to.
bool WriteFd(int fd, std::string_view text) {
  buffer().Flush();
  return console_platform::WriteFdNow(fd, text);
}

void WriteStdoutLineByLine(bool onTerminal) { buffer().SetLineByLine(onTerminal); }

bool WriteStderr(std::string_view text) {
  buffer().Flush();
  return console_platform::WriteStderrNow(text);
}

}  // namespace qc
