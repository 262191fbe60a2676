// The console on POSIX systems: isatty, write(2) and the termios echo flag.
#include "terminal/console.h"

#include <cerrno>
#include <cstring>
#include <termios.h>
#include <unistd.h>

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

}  // namespace

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool WriteFd(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WriteStdout(std::string_view text) { return WriteFd(STDOUT_FILENO, text); }
bool WriteStderr(std::string_view text) { return WriteFd(STDERR_FILENO, text); }

std::unique_ptr<Console> NewConsole() { return std::make_unique<PosixConsole>(); }

}  // namespace qc
