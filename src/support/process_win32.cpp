// Runs outside programs with CreateProcessW: the program's streams are wired to pipes, the NUL
// device or ours, and it inherits no other handle of ours. The argument list becomes one
// command line quoted by the rules the C runtime of Windows programs parses it back with; no
// shell is involved for programs (a batch file is run by the command interpreter, as
// CreateProcessW does it).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <thread>
#include <vector>

#include "support/process_platform.h"
#include "support/system_error_text.h"
#include "support/utf16.h"

namespace qc::process_platform {
namespace {

// An owned handle.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE h = nullptr) {
    if (valid()) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

// A pipe whose `childEnd` the child inherits; our end is not inheritable.
struct Pipe {
  Handle ours, childEnd;
  // `childReads`: the child reads from the pipe (its standard input).
  DWORD open(bool childReads) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0)) return ::GetLastError();
    ours.reset(childReads ? write : read);
    childEnd.reset(childReads ? read : write);
    ::SetHandleInformation(ours.get(), HANDLE_FLAG_INHERIT, 0);
    return 0;
  }
};

// The NUL device, inheritable.
HANDLE openNul(bool forReading) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(L"NUL", forReading ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One of our standard handles made inheritable for the child; invalid when we have none.
HANDLE inheritable(DWORD which, Handle& keep) {
  HANDLE own = ::GetStdHandle(which);
  if (own == nullptr || own == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  keep.reset(copy);
  return copy;
}

// The attribute list that restricts what a child inherits to its three standard handles: a
// socket or file of ours that is inheritable (sockets are by default) stays ours. Not ready
// when the system refuses the list; the child then inherits as CreateProcessW does by default.
class InheritOnly {
 public:
  explicit InheritOnly(std::initializer_list<HANDLE> standard) {
    for (HANDLE h : standard) {
      if (h == nullptr || h == INVALID_HANDLE_VALUE) continue;
      if (std::find(handles_.begin(), handles_.end(), h) == handles_.end()) handles_.push_back(h);
    }
    if (handles_.empty()) return;
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    initialised_ = true;
    ready_ = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr);
  }
  ~InheritOnly() {
    if (initialised_) ::DeleteProcThreadAttributeList(list());
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;

  // No standard handle to pass: the child inherits nothing at all.
  bool empty() const { return handles_.empty(); }
  bool ready() const { return ready_; }
  LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

 private:
  std::vector<HANDLE> handles_;  // read by the system until the process is created
  std::vector<unsigned char> storage_;
  bool initialised_ = false;
  bool ready_ = false;
};

// One argument as the C runtime's command-line parser reads it back unchanged.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring commandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i) line += L' ';
    appendQuoted(line, Utf8ToWide(argv[i]));
  }
  return line;
}

// Feeds `input` to `in` on a thread of its own while this one collects `out`, so a child that
// writes a lot before it reads cannot block on us. Stops reading once more than `limit` bytes
// (0: no limit) arrived; returns whether it did.
bool exchange(Handle& in, const std::string& input, Handle& out, std::string& collected, size_t limit) {
  std::thread feeder;
  if (in.valid()) {
    feeder = std::thread([&in, &input] {
      size_t written = 0;
      while (written < input.size()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(input.size() - written, 1 << 16));
        if (!::WriteFile(in.get(), input.data() + written, chunk, &n, nullptr)) break;  // the child stopped reading
        written += n;
      }
      in.reset();
    });
  }
  bool cut = false;
  if (out.valid()) {
    char buffer[16384];
    DWORD n = 0;
    while (!cut && ::ReadFile(out.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) {
      cut = KeepCaptured(collected, std::string_view(buffer, n), limit);
    }
    out.reset();
  }
  if (feeder.joinable()) feeder.join();
  return cut;
}

// Ends the program once `limit` has passed since its start, unless it ended before; the
// ended program's pipes break, which ends the exchange with it.
class Watchdog {
 public:
  Watchdog(HANDLE process, std::optional<std::chrono::milliseconds> limit) {
    if (!limit) return;
    thread_ = std::thread([this, process, wait = static_cast<DWORD>(limit->count())] {
      if (::WaitForSingleObject(process, wait) != WAIT_TIMEOUT) return;
      fired_ = true;
      ::TerminateProcess(process, 128 + 9);
    });
  }
  ~Watchdog() { Join(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Waits until the program ended or was ended; returns whether the limit ended it.
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::thread thread_;
  std::atomic<bool> fired_{false};
};

}  // namespace

int ExecutableStatus(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoOfSystemError(::GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  return 0;
}

void Run(const std::string& program, const std::vector<std::string>& argv, const ProcessOptions& options,
         ProcessResult& result) {
  Pipe input, output;
  DWORD err = 0;
  const bool capture = options.out == StreamMode::Capture || options.err == StreamMode::Capture;
  if (options.in == StreamMode::Capture) err = input.open(true);
  if (err == 0 && capture) err = output.open(false);
  if (err != 0) {
    result.startError = "pipe: " + SystemErrorText(err);
    return;
  }

  Handle keepIn, keepOut, keepErr;
  auto wire = [&](StreamMode mode, DWORD which, Handle& keep, HANDLE pipeEnd) -> HANDLE {
    switch (mode) {
      case StreamMode::Discard:
        keep.reset(openNul(which == STD_INPUT_HANDLE));
        return keep.get();
      case StreamMode::Capture:
        return pipeEnd;
      case StreamMode::ToStdout:
        return inheritable(STD_OUTPUT_HANDLE, keep);
      case StreamMode::Inherit:
        break;
    }
    return inheritable(which, keep);
  };
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup.StartupInfo;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = wire(options.in, STD_INPUT_HANDLE, keepIn, input.childEnd.get());
  startup.StartupInfo.hStdOutput = wire(options.out, STD_OUTPUT_HANDLE, keepOut, output.childEnd.get());
  startup.StartupInfo.hStdError = wire(options.err, STD_ERROR_HANDLE, keepErr, output.childEnd.get());
  InheritOnly only({startup.StartupInfo.hStdInput, startup.StartupInfo.hStdOutput, startup.StartupInfo.hStdError});
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  if (only.ready()) {
    startup.lpAttributeList = only.list();
    startup.StartupInfo.cb = sizeof startup;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }

  std::wstring line = commandLine(argv);
  std::wstring application = Utf8ToWide(program);
  PROCESS_INFORMATION info{};
  const BOOL started = ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, only.empty() ? FALSE : TRUE,
                                        flags, nullptr, nullptr, &startup.StartupInfo, &info);
  const DWORD startErr = started ? 0 : ::GetLastError();
  input.childEnd.reset();
  output.childEnd.reset();
  keepIn.reset();
  keepOut.reset();
  keepErr.reset();
  if (!started) {
    result.startError = "fork/exec " + program + ": " + SystemErrorText(startErr);
    return;
  }
  Handle process(info.hProcess), thread(info.hThread);
  result.started = true;
  Watchdog watchdog(process.get(), options.timeLimit);
  if (options.whileRunning) options.whileRunning();
  result.outputCut = exchange(input.ours, options.input, output.ours, result.output, options.captureLimit);
  // Nothing more is wanted of a program that wrote beyond the limit, and it may never stop.
  if (result.outputCut) ::TerminateProcess(process.get(), 128 + 9);
  ::WaitForSingleObject(process.get(), INFINITE);
  result.timedOut = watchdog.Join();
  DWORD code = 0;
  result.exitStatus = ::GetExitCodeProcess(process.get(), &code) ? static_cast<int>(code) : -1;
}

}  // namespace qc::process_platform
