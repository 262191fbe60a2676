// A Windows program that stands in for `cf`, `curl` or `docker` when the integration tests run
// the Windows build under wine. Copied as NAME.exe beside the test's shell script NAME, it
// hands its arguments (as the C runtime split its command line), its standard streams and its
// environment to that script, and exits with the script's status.
//
// wine starts a Linux program from a Windows one but gives the parent no handle to wait on,
// so the script's status comes back through a file: the wrapper named by QC_STANDIN_WRAPPER
// (written by the harness) rebuilds the argument list from QC_STANDIN_ARG_<n>, runs the
// script, and renames the status into QC_STANDIN_STATUS when the script has ended.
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t self[32768];
  DWORD n = ::GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
  std::wstring script = unixPath(std::wstring(self, n));
  if (script.size() > 4 && _wcsicmp(script.c_str() + script.size() - 4, L".exe") == 0) script.resize(script.size() - 4);

  wchar_t wrapper[32768];
  if (!::GetEnvironmentVariableW(L"QC_STANDIN_WRAPPER", wrapper, sizeof wrapper / sizeof wrapper[0]))
    return fail("QC_STANDIN_WRAPPER is not set");
  std::wstring status = script + L".status-" + std::to_wstring(::GetCurrentProcessId());
  ::SetEnvironmentVariableW(L"QC_STANDIN_SCRIPT", script.c_str());
  ::SetEnvironmentVariableW(L"QC_STANDIN_STATUS", status.c_str());
  ::SetEnvironmentVariableW(L"QC_STANDIN_ARGC", std::to_wstring(argc - 1).c_str());
  for (int i = 1; i < argc; ++i)
    ::SetEnvironmentVariableW((L"QC_STANDIN_ARG_" + std::to_wstring(i)).c_str(), argv[i]);

  std::wstring line = L"sh \"" + unixPath(wrapper) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
    return fail("cannot start sh");
  if (started.hProcess) ::CloseHandle(started.hProcess);
  if (started.hThread) ::CloseHandle(started.hThread);

  // Bounded: a script that never ends is killed with the plug-in by the harness's run guard.
  std::wstring statusFile = L"Z:" + status;
  for (int waited = 0; waited < 120000; waited += 5) {
    if (FILE* f = _wfopen(statusFile.c_str(), L"rb")) {
      int code = 126;
      if (std::fscanf(f, "%d", &code) != 1) code = 126;
      std::fclose(f);
      ::DeleteFileW(statusFile.c_str());
      return code;
    }
    ::Sleep(5);
  }
  return fail("the script did not end in time");
}
