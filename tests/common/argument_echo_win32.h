// A stand-in program for the Windows tests: a test executable started with QC_TEST_ECHO_ARGS
// set prints the arguments it got (as the C runtime's rules split its command line), one per
// line in UTF-8, and ends before any test runs. A test copies its own executable under the
// name it needs ("docker.exe", ...) or runs it directly.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "support/utf16.h"

namespace qc::testing {

inline bool EchoArgumentsWhenAsked() {
  if (!std::getenv("QC_TEST_ECHO_ARGS")) return false;
  int count = 0;
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::string out;
  for (int i = 1; i < count; ++i) {
    out += Utf16ToUtf8(reinterpret_cast<const char16_t*>(args[i]));
    out += '\n';
  }
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  ::ExitProcess(0);
}

inline const bool kEchoedArguments = EchoArgumentsWhenAsked();

// This test executable's own path.
inline std::string OwnExecutable() {
  wchar_t path[MAX_PATH * 4];
  DWORD n = ::GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  return Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(path), n));
}

}  // namespace qc::testing
