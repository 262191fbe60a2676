// The console on Windows: the console-mode query tells a console from a pipe or a file, text
// goes to a console as UTF-16 (WriteConsoleW, whatever the console's code page) and to
// anything else as the program's UTF-8 bytes, and the echo-input bit of standard input's
// console mode is switched off for password questions.
#include <io.h>
#include <windows.h>

#include "support/system_error_text.h"
#include "support/utf16.h"
#include "terminal/console.h"
#include "terminal/console_platform.h"

namespace qc {
namespace {

constexpr DWORD kEchoInput = 0x0004;

class WindowsConsole : public Console {
 public:
  bool QueryInputMode() override {
    input_ = ::GetStdHandle(STD_INPUT_HANDLE);
    return queried_ = ::GetConsoleMode(input_, &saved_) != 0;
  }

  MaybeError DisableInputEcho() override {
    if (!::SetConsoleMode(input_, saved_ & ~kEchoInput)) return Error(SystemErrorText(::GetLastError()));
    return std::nullopt;
  }

  void RestoreInputMode() override {
    if (queried_) ::SetConsoleMode(input_, saved_);
  }

 private:
  HANDLE input_ = nullptr;
  DWORD saved_ = 0;
  bool queried_ = false;
};

bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return ::GetConsoleMode(h, &mode) != 0;
}

// Each writer returns 0, or the last-error code of the write that failed.
DWORD writeConsole(HANDLE h, std::string_view text) {
  std::u16string wide = Utf8ToUtf16(text);
  const char16_t* p = wide.data();
  size_t left = wide.size();
  while (left > 0) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(left < 8192 ? left : 8192);
    if (!::WriteConsoleW(h, p, chunk, &n, nullptr)) return ::GetLastError();
    if (n == 0) return ERROR_WRITE_FAULT;
    p += n;
    left -= n;
  }
  return 0;
}

DWORD writeHandle(HANDLE h, std::string_view text) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  if (isConsole(h)) return writeConsole(h, text);
  while (!text.empty()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(text.size() < (1u << 30) ? text.size() : (1u << 30));
    if (!::WriteFile(h, text.data(), chunk, &n, nullptr)) return ::GetLastError();
    if (n == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(n);
  }
  return 0;
}

}  // namespace

bool StdoutIsTerminal() { return isConsole(::GetStdHandle(STD_OUTPUT_HANDLE)); }

namespace console_platform {

unsigned long WriteToFd(int fd, std::string_view text) {
  if (fd < 0) return ERROR_INVALID_HANDLE;
  return writeHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), text);
}

unsigned long WriteToStdout(std::string_view text) { return writeHandle(::GetStdHandle(STD_OUTPUT_HANDLE), text); }

unsigned long WriteToStderr(std::string_view text) { return writeHandle(::GetStdHandle(STD_ERROR_HANDLE), text); }

// A process started without standard output has no handle for it, as writeHandle finds.
unsigned long StdoutRefusesWrites() {
  const HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return h == nullptr || h == INVALID_HANDLE_VALUE ? ERROR_INVALID_HANDLE : 0;
}

}  // namespace console_platform

std::unique_ptr<Console> NewConsole() { return std::make_unique<WindowsConsole>(); }

}  // namespace qc
