// The console on POSIX systems: isatty, write(2) and the termios echo flag.
#include "terminal/console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "terminal/console_platform.h"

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

unsigned long WriteToFd(int fd, std::string_view text) { return static_cast<unsigned long>(writeAll(fd, text)); }

unsigned long WriteToStdout(std::string_view text) { return WriteToFd(STDOUT_FILENO, text); }

unsigned long WriteToStderr(std::string_view text) { return WriteToFd(STDERR_FILENO, text); }

// A standard output closed at start is held open for reading only (process_setup.h).
unsigned long StdoutRefusesWrites() {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags == -1) return static_cast<unsigned long>(errno);
  return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}

}  // namespace console_platform

std::unique_ptr<Console> NewConsole() { return std::make_unique<PosixConsole>(); }

}  // namespace qc
