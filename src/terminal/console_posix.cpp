// The console on POSIX systems: isatty, write(2) and the termios echo flag.
#include "terminal/console.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>


namespace qc {
namespace {

class PosixConsole : public Console {
 public:
  bool QueryInputMode() override { return queried_ = ::tcgetattr(STDIN_FILENO, &saved_) == 0; }

  MaybeError DisableInputEcho() override {
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) return Error(std::strerror(errno));
    return std::nullopt;
  }

  void RestoreInputMode() override {
    if (queried_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }

 private:
  termios saved_{};
  bool queried_ = false;
};

// The system's error number of the first failed write to standard output; 0 while none failed.
std::atomic<int> stdoutError{0};

// Writes the whole text; 0, or the error number of the write that failed.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

namespace console_platform {

bool WriteFdNow(int fd, std::string_view text) { return writeAll(fd, text) == 0; }

bool WriteStdoutNow(std::string_view text) {
  if (stdoutError.load() != 0) return false;
  const int err = writeAll(STDOUT_FILENO, text);
  if (err == 0) return true;
  int none = 0;
  stdoutError.compare_exchange_strong(none, err);
  return false;
}

MaybeError StdoutWriteFailure() {
  const int err = stdoutError.load();
  if (err == 0) return std::nullopt;
  return Error(std::string("Could not write to standard output: ") + std::strerror(err));
}

bool WriteStderrNow(std::string_view text) { return writeAll(STDERR_FILENO, text) == 0; }

}  // namespace console_platform

std::unique_ptr<Console> NewConsole() { return std::make_unique<PosixConsole>(); }

}  // namespace qc
