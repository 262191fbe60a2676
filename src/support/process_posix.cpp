// Runs outside programs with posix_spawnp: the program's streams are wired to pipes, /dev/null
// or ours, and it gets no other descriptor of ours. No shell is involved: the arguments reach
// the program exactly as given.
#include "support/process_platform.h"
#include "support/unique_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>

extern char** environ;

namespace qc::process_platform {
namespace {

std::string errnoText(int err) { return std::system_category().message(err); }

struct Pipe {
  UniqueDescriptor read, write;
  // Both ends close on exec; the child gets its end through dup2, which clears that flag.
  int open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    read.reset(fds[0]);
    write.reset(fds[1]);
    return 0;
  }
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

  // Wires the child's descriptor `target` as `mode` asks; `pipeEnd` serves Capture.
  void wire(int target, StreamMode mode, int pipeEnd) {
    switch (mode) {
      case StreamMode::Discard:
        posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
      case StreamMode::Capture:
        posix_spawn_file_actions_adddup2(&actions_, pipeEnd, target);
        break;
      case StreamMode::Inherit:
      case StreamMode::ToStdout:  // handled by the caller for stderr; the same as Inherit elsewhere
        break;
    }
  }
  void dup(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
  // Closes every descriptor from 3 on in the child once its streams are wired: sockets and
  // files of ours that lack close-on-exec (those a library opened, or one opened on another
  // thread between its creation and a flag set afterwards) never reach the program.
  void closeAllButStandard() { posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1); }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attr_);
    // The child starts with the default SIGPIPE and SIGXFSZ actions even when ours are changed.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// Keeps SIGPIPE blocked on this thread while it writes to a child that may have gone away,
// and swallows the signal such a write raised, so the write fails with EPIPE instead.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipeSet_);
    sigaddset(&pipeSet_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet_, &oldMask_);
  }
  ~SigpipeGuard() {
    if (raised_) {
      timespec zero{};
      while (sigtimedwait(&pipeSet_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;
  void noteRaised() { raised_ = true; }

 private:
  sigset_t pipeSet_, oldMask_;
  bool raised_ = false;
};

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll: -1 (no limit) without one, 0 once passed.
int pollWait(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

bool passed(const std::optional<Clock::time_point>& deadline) { return deadline && Clock::now() >= *deadline; }

// Feeds `input` to `in` and collects `out` until both are done, whichever the child serves
// first, or until `deadline` passes. Stops reading once more than `limit` bytes (0: no limit)
// arrived; returns whether it did.
bool exchange(UniqueDescriptor& in, const std::string& input, UniqueDescriptor& out, std::string& collected,
              size_t limit, const std::optional<Clock::time_point>& deadline) {
  SigpipeGuard guard;
  size_t written = 0;
  if (in.valid()) {
    if (input.empty()) in.reset();
    else ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) | O_NONBLOCK);
  }
  char buffer[16384];
  while ((in.valid() || out.valid()) && !passed(deadline)) {
    pollfd fds[2];
    nfds_t count = 0;
    int inSlot = -1, outSlot = -1;
    if (out.valid()) {
      outSlot = static_cast<int>(count);
      fds[count++] = pollfd{out.get(), POLLIN, 0};
    }
    if (in.valid()) {
      inSlot = static_cast<int>(count);
      fds[count++] = pollfd{in.get(), POLLOUT, 0};
    }
    if (::poll(fds, count, pollWait(deadline)) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (outSlot >= 0 && fds[outSlot].revents != 0) {
      ssize_t n = ::read(out.get(), buffer, sizeof buffer);
      if (n > 0) {
        if (KeepCaptured(collected, std::string_view(buffer, static_cast<size_t>(n)), limit)) return true;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        out.reset();
      }
    }
    if (inSlot >= 0 && fds[inSlot].revents != 0) {
      ssize_t n = ::write(in.get(), input.data() + written, input.size() - written);
      if (n > 0) {
        written += static_cast<size_t>(n);
        if (written == input.size()) in.reset();
      } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
        if (errno == EPIPE) guard.noteRaised();
        in.reset();  // the child stopped reading; what it got is what it gets
      }
    }
  }
  return false;
}

// Sets the result's exit status (128+signal for a killed program, as shells show it) and the
// signal from what waitpid reported.
void noteEnd(int status, ProcessResult& result) {
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.exitStatus = 128 + result.signal;
  }
}

void waitFor(pid_t pid, ProcessResult& result) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return;
  }
  noteEnd(status, result);
}

// Waits for the program until `deadline`, then kills it and notes that it timed out.
void waitUntil(pid_t pid, const Clock::time_point& deadline, ProcessResult& result) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return noteEnd(status, result);
    if (done < 0 && errno != EINTR) return;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  result.timedOut = true;
  waitFor(pid, result);
}

}  // namespace

int ExecutableStatus(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) return EACCES;
  return 0;
}

void Run(const std::string& program, const std::vector<std::string>& argv, const ProcessOptions& options,
         ProcessResult& result) {
  Pipe input, output;
  const bool feedInput = options.in == StreamMode::Capture;
  const bool capture = options.out == StreamMode::Capture || options.err == StreamMode::Capture;
  int err = 0;
  if (feedInput) err = input.open();
  if (err == 0 && capture) err = output.open();
  if (err != 0) {
    result.startError = "pipe: " + errnoText(err);
    return;
  }

  SpawnActions actions;
  // Standard error joins our standard output before the child's standard output is rewired.
  if (options.err == StreamMode::ToStdout) actions.dup(STDOUT_FILENO, STDERR_FILENO);
  actions.wire(STDIN_FILENO, options.in, input.read.get());
  actions.wire(STDOUT_FILENO, options.out, output.write.get());
  if (options.err != StreamMode::ToStdout) actions.wire(STDERR_FILENO, options.err, output.write.get());
  actions.closeAllButStandard();

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  SpawnAttributes attributes;
  pid_t pid = 0;
  err = ::posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), args.data(), environ);
  input.read.reset();
  output.write.reset();
  if (err != 0) {
    result.startError = "fork/exec " + program + ": " + errnoText(err);
    return;
  }
  result.started = true;
  std::optional<Clock::time_point> deadline;
  if (options.timeLimit) deadline = Clock::now() + *options.timeLimit;
  if (options.whileRunning) options.whileRunning();
  result.outputCut = exchange(input.write, options.input, output.read, result.output, options.captureLimit, deadline);
  // Our ends close before the wait: a program that outlived its limit sees its pipes gone.
  input.write.reset();
  output.read.reset();
  // Nothing more is wanted of a program that wrote beyond the limit, and it may never stop.
  if (result.outputCut) ::kill(pid, SIGKILL);
  if (deadline) {
    waitUntil(pid, *deadline, result);
  } else {
    waitFor(pid, result);
  }
}

}  // namespace qc::process_platform
