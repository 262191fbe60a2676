// Starts the Windows build for the integration tests under wine with the home variables the
// test chose. wine gives every program it starts from Linux the HOMEDRIVE, HOMEPATH,
// USERPROFILE and LOCALAPPDATA of its prefix; this program, started by wine in their place, sets
// each from QC_E2E_<name> (removing it when that is unset), then runs the program named by its first
// argument with the rest of its command line exactly as it was given, and exits with its
// status.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The command line after its first argument (the C runtime's rules for a program name).
const wchar_t* afterFirstArgument(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 126;
  for (const wchar_t* name : {L"HOMEDRIVE", L"HOMEPATH", L"USERPROFILE", L"LOCALAPPDATA"}) {
    const std::wstring chosen = std::wstring(L"QC_E2E_") + name;
    wchar_t value[32768];
    const DWORD n = ::GetEnvironmentVariableW(chosen.c_str(), value, sizeof value / sizeof value[0]);
    ::SetEnvironmentVariableW(name, n > 0 ? value : nullptr);
    ::SetEnvironmentVariableW(chosen.c_str(), nullptr);
  }
  // The program's own name as the first argument, then the rest unchanged.
  std::wstring line = std::wstring(L"\"") + argv[1] + L"\"";
  const wchar_t* rest = afterFirstArgument(afterFirstArgument(::GetCommandLineW()));
  if (*rest) line += std::wstring(L" ") + rest;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(argv[1], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    std::fprintf(stderr, "launcher: cannot start %ls (error %lu)\n", argv[1], ::GetLastError());
    return 127;
  }
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 126;
  ::GetExitCodeProcess(started.hProcess, &code);
  return static_cast<int>(code);
}
