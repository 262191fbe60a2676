// A Windows program that stands in for `cf`, `curl` or `docker` when the integration tests run
// the Windows build under wine. Copied as NAME.exe beside the test's shell script NAME, it
// hands its arguments (as the C runtime split its command line), its standard input and its
// environment to that script, passes on what the script writes on its standard streams while
// it runs, and exits with the script's status.
//
// wine starts a Linux program from a Windows one but gives the parent no handle to wait on,
// and a Linux program cannot write into the pipes a Windows program creates. So the script
// reads and writes files, which this program fills and follows, and its status comes back
// through a file: the wrapper named by QC_STANDIN_WRAPPER (written by the harness) rebuilds the
// argument list from QC_STANDIN_ARG_<n>, runs the script on those files, and renames the
// status into QC_STANDIN_STATUS when the script has ended. While it waits this program touches
// a file every few hundred milliseconds; the wrapper ends the script when that stops (this
// program was ended, say by the plug-in's time limit or output cap), so no script outlives it
// by more than a few seconds.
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

// With QC_STANDIN_LOG naming a file, each stand-in adds a line to it: its script, arguments and
// how it ended (for looking into a failed test run).
void logLine(const std::wstring& line) {
  wchar_t path[32768];
  if (!::GetEnvironmentVariableW(L"QC_STANDIN_LOG", path, sizeof path / sizeof path[0])) return;
  if (FILE* f = _wfopen(path, L"ab")) {
    std::fprintf(f, "%lu %ls\n", ::GetTickCount(), line.c_str());
    std::fclose(f);
  }
}

std::wstring described;  // the script and its arguments, for the log

int fail(const char* what) {
  const DWORD error = ::GetLastError();
  std::fprintf(stderr, "standin: %s (error %lu)\n", what, error);
  std::wstring text;
  for (const char* c = what; *c; ++c) text += static_cast<wchar_t>(*c);
  logLine(described + L": " + text + L" (error " + std::to_wstring(error) + L")");
  return 126;
}

HANDLE openFile(const std::wstring& path, bool forWriting) {
  return ::CreateFileW(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Copies what `from` has beyond what was copied before to `to`; returns whether anything was.
bool pass(HANDLE from, HANDLE to) {
  char buffer[65536];
  DWORD n = 0, written = 0;
  bool any = false;
  while (from != INVALID_HANDLE_VALUE && ::ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    any = true;
    if (to && to != INVALID_HANDLE_VALUE) ::WriteFile(to, buffer, n, &written, nullptr);
  }
  return any;
}

// The same object behind two standard handles (the plug-in gives its child one pipe for both
// streams): then the script gets one file for both, and their order is kept.
bool sameObject(HANDLE a, HANDLE b) {
  if (a == b) return true;
  using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
  const auto compare = reinterpret_cast<Compare>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
  return compare && compare(a, b);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t self[32768];
  DWORD n = ::GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
  std::wstring script = unixPath(std::wstring(self, n));
  if (script.size() > 4 && _wcsicmp(script.c_str() + script.size() - 4, L".exe") == 0) script.resize(script.size() - 4);
  described = script;
  for (int i = 1; i < argc; ++i) described += std::wstring(L" ") + argv[i];

  wchar_t wrapper[32768];
  if (!::GetEnvironmentVariableW(L"QC_STANDIN_WRAPPER", wrapper, sizeof wrapper / sizeof wrapper[0]))
    return fail("QC_STANDIN_WRAPPER is not set");
  const HANDLE ownOut = ::GetStdHandle(STD_OUTPUT_HANDLE), ownErr = ::GetStdHandle(STD_ERROR_HANDLE);
  const bool oneStream = sameObject(ownOut, ownErr);
  // Named for this run alone: wine hands out small process ids again soon, and a stand-in that
  // was ended leaves its script's status file behind.
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  const std::wstring status = script + L".status-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(static_cast<unsigned long long>(now.QuadPart));
  ::SetEnvironmentVariableW(L"QC_STANDIN_SCRIPT", script.c_str());
  ::SetEnvironmentVariableW(L"QC_STANDIN_STATUS", status.c_str());
  ::SetEnvironmentVariableW(L"QC_STANDIN_ONE_STREAM", oneStream ? L"1" : L"0");
  ::SetEnvironmentVariableW(L"QC_STANDIN_ARGC", std::to_wstring(argc - 1).c_str());
  for (int i = 1; i < argc; ++i) ::SetEnvironmentVariableW((L"QC_STANDIN_ARG_" + std::to_wstring(i)).c_str(), argv[i]);

  // Standard input whole into a file first (the harness always ends it); the output files
  // exist before the script starts, so that they can be followed from the start.
  const std::wstring statusFile = L"Z:" + status, inFile = statusFile + L".in", outFile = statusFile + L".out",
                     errFile = statusFile + L".err", aliveFile = statusFile + L".alive";
  HANDLE in = openFile(inFile, true);
  pass(::GetStdHandle(STD_INPUT_HANDLE), in);
  ::CloseHandle(in);
  HANDLE alive = openFile(aliveFile, true);
  for (const std::wstring& file : {outFile, errFile}) ::CloseHandle(openFile(file, true));
  HANDLE out = openFile(outFile, false), err = openFile(errFile, false);
  if (alive == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE)
    return fail("cannot open the stream files");

  std::wstring line = L"sh \"" + unixPath(wrapper) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    return fail("cannot start sh");
  if (started.hProcess) ::CloseHandle(started.hProcess);
  if (started.hThread) ::CloseHandle(started.hThread);

  // Bounded: a script that never ends is killed with the plug-in by the harness's run guard.
  int code = -1;
  for (DWORD start = ::GetTickCount(), touched = 0; code < 0 && ::GetTickCount() - start < 120000;) {
    if (::GetTickCount() - touched >= 200) {
      FILETIME now;
      ::GetSystemTimeAsFileTime(&now);
      ::SetFileTime(alive, nullptr, nullptr, &now);
      touched = ::GetTickCount();
    }
    if (FILE* f = _wfopen(statusFile.c_str(), L"rb")) {
      if (std::fscanf(f, "%d", &code) != 1) code = 126;
      std::fclose(f);
    }
    const bool moved = pass(out, ownOut) | pass(err, ownErr);
    if (code < 0 && !moved) ::Sleep(5);
  }
  pass(out, ownOut);
  pass(err, ownErr);
  for (HANDLE h : {out, err, alive}) ::CloseHandle(h);
  for (const std::wstring& file : {inFile, outFile, errFile, aliveFile, statusFile}) ::DeleteFileW(file.c_str());
  if (code >= 0) logLine(described + L": status " + std::to_wstring(code));
  return code < 0 ? fail("the script did not end in time") : code;
}
