// A Windows program that stands in for `cf`, `curl` or `docker` when the integration tests run
// the Windows build under wine. Copied as NAME.exe beside the test's shell script NAME, it
// hands its arguments (as the C runtime split its command line), its standard input and its
// environment to that script, gives back what the script wrote on its standard streams, and
// exits with the script's status.
//
// wine starts a Linux program from a Windows one but gives the parent no handle to wait on,
// and a Linux program cannot write into the pipes a Windows program creates. So the script
// reads and writes files, copied from and to this program's streams, and its status comes back
// through a file: the wrapper named by QC_STANDIN_WRAPPER (written by the harness) rebuilds the
// argument list from QC_STANDIN_ARG_<n>, runs the script, and renames the status into
// QC_STANDIN_STATUS when the script has ended.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring unixPath(std::wstring path) {
  if (path.size() >= 2 && path[1] == L':') path = path.substr(2);  // the harness's files are on Z:
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  return path;
}

int fail(const char* what) {
  std::fprintf(stderr, "standin: %s (error %lu)\n", what, ::GetLastError());
  return 126;
}

HANDLE openFile(const std::wstring& path, bool forWriting) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Copies everything readable from `from` to `to` (either may be missing).
void copy(HANDLE from, HANDLE to) {
  char buffer[65536];
  DWORD n = 0, written = 0;
  while (from != INVALID_HANDLE_VALUE && from && ::ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    if (to && to != INVALID_HANDLE_VALUE) ::WriteFile(to, buffer, n, &written, nullptr);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t self[32768];
  DWORD n = ::GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
  std::wstring script = unixPath(std::wstring(self, n));
  if (script.size() > 4 && _wcsicmp(script.c_str() + script.size() - 4, L".exe") == 0) script.resize(script.size() - 4);

  wchar_t wrapper[32768];
  if (!::GetEnvironmentVariableW(L"QC_STANDIN_WRAPPER", wrapper, sizeof wrapper / sizeof wrapper[0]))
    return fail("QC_STANDIN_WRAPPER is not set");
  const std::wstring status = script + L".status-" + std::to_wstring(::GetCurrentProcessId());
  ::SetEnvironmentVariableW(L"QC_STANDIN_SCRIPT", script.c_str());
  ::SetEnvironmentVariableW(L"QC_STANDIN_STATUS", status.c_str());
  ::SetEnvironmentVariableW(L"QC_STANDIN_ARGC", std::to_wstring(argc - 1).c_str());
  for (int i = 1; i < argc; ++i)
    ::SetEnvironmentVariableW((L"QC_STANDIN_ARG_" + std::to_wstring(i)).c_str(), argv[i]);

  // Standard input whole into a file first (the harness always ends it); output and errors
  // into files, one file when both streams are the same.
  const std::wstring statusFile = L"Z:" + status, inFile = statusFile + L".in", outFile = statusFile + L".out",
                     errFile = statusFile + L".err";
  const HANDLE ownOut = ::GetStdHandle(STD_OUTPUT_HANDLE), ownErr = ::GetStdHandle(STD_ERROR_HANDLE);
  const bool oneStream = ownOut == ownErr;
  HANDLE in = openFile(inFile, true);
  copy(::GetStdHandle(STD_INPUT_HANDLE), in);
  ::CloseHandle(in);
  in = openFile(inFile, false);
  HANDLE out = openFile(outFile, true);
  HANDLE err = oneStream ? out : openFile(errFile, true);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE)
    return fail("cannot open the stream files");

  std::wstring line = L"sh \"" + unixPath(wrapper) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
    return fail("cannot start sh");
  if (started.hProcess) ::CloseHandle(started.hProcess);
  if (started.hThread) ::CloseHandle(started.hThread);
  ::CloseHandle(in);
  ::CloseHandle(out);
  if (!oneStream) ::CloseHandle(err);

  // Bounded: a script that never ends is killed with the plug-in by the harness's run guard.
  int code = -1;
  for (int waited = 0; waited < 120000 && code < 0; waited += 5) {
    if (FILE* f = _wfopen(statusFile.c_str(), L"rb")) {
      if (std::fscanf(f, "%d", &code) != 1) code = 126;
      std::fclose(f);
    } else {
      ::Sleep(5);
    }
  }
  for (const auto& [file, to] : {std::pair{outFile, ownOut}, std::pair{errFile, ownErr}}) {
    HANDLE h = openFile(file, false);
    copy(h, to);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    ::DeleteFileW(file.c_str());
  }
  ::DeleteFileW(inFile.c_str());
  ::DeleteFileW(statusFile.c_str());
  return code < 0 ? fail("the script did not end in time") : code;
}
