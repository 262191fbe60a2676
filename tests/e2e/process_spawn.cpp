/*
 * Starts a child program with exactly the given environment and gathers what it writes and how it
 * ends, and holds the small file, errno and wait-status helpers. One poll loop feeds standard
 * input and drains both outputs together, so neither side can stall on a full pipe. Only when both
 * outputs have ended is the child reaped and its wait status turned into a shell-style number.
 */
#include "process_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace e2e {
namespace {

constexpr auto kRunGuard = std::chrono::seconds(90);  // a hung child is killed, never waited on forever

// argv[0] with a "/" is used as it is; otherwise the first executable of that name on `path`.
std::string lookup(const std::string& name, const std::string& path) {
  if (name.find('/') != std::string::npos) return name;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty element stands for the current directory, as in a shell: "/a::/b" tries /a, then
    // ".", then /b.
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;  // posix_spawn then fails with ENOENT, reported as status 127
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// Reads errno when called, so it must come straight after the failed call.
std::runtime_error SysError(const std::string& what) { return std::runtime_error(what + ": " + std::strerror(errno)); }

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  // An empty file inserts nothing and sets only the stream's fail state; the result is still "".
  ss << in.rdbuf();
  return ss.str();
}

std::string FileTextIfAny(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  if (in) ss << in.rdbuf();
  return ss.str();
}

int DecodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  // A child ended by SIGKILL (9) gives 128 + 9 = 137.
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

RunResult SpawnAndCollect(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          const std::string& input, bool onTerminal) {
  if (argv.empty()) throw std::runtime_error("runProgram: empty argv");
  std::vector<std::string> envItems;
  for (const auto& [k, v] : env) envItems.push_back(k + "=" + v);
  auto pathIt = env.find("PATH");
  std::string exe = lookup(argv[0], pathIt == env.end() ? "" : pathIt->second);
  CStrings cargv(argv), cenv(envItems);

  int inPipe[2], outPipe[2], errPipe[2];
  // Close-on-exec leaves the child only the copies made by dup2; if it inherited the write end of
  // its own input, it would never see that input end.
  if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC)) throw SysError("pipe");
  if (onTerminal) {
    // The terminal's parent side takes the place of the output pipe's read end.
    int parent = -1, child = -1;
    if (::openpty(&parent, &child, nullptr, nullptr, nullptr) != 0) throw SysError("openpty");
    // Raw mode keeps the terminal from rewriting the output, such as "\n" into "\r\n".
    termios mode{};
    ::tcgetattr(child, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(child, TCSANOW, &mode);
    ::fcntl(parent, F_SETFD, FD_CLOEXEC);
    ::fcntl(child, F_SETFD, FD_CLOEXEC);
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    outPipe[0] = parent;
    outPipe[1] = child;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, exe.c_str(), &fa, nullptr, cargv.ptrs.data(), cenv.ptrs.data());
  // The parent then drops its copies of the child's ends, since an output reads as ended only once
  // no writer holds it.
  posix_spawn_file_actions_destroy(&fa);
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  RunResult result;
  // posix_spawn returns the error number itself, so rc and not errno names the reason.
  if (rc != 0) {
    ::close(inPipe[1]);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    result.err = "harness: cannot start " + exe + ": " + std::strerror(rc);
    result.status = 127;
    return result;
  }

  // A blocking write of a large input could wait on a child that is itself waiting for its output
  // to be read.
  setNonBlocking(inPipe[1]);
  size_t written = 0;
  int inFd = inPipe[1];
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = outPipe[0], errFd = errPipe[0];
  auto deadline = std::chrono::steady_clock::now() + kRunGuard;
  bool killed = false;
  char buf[65536];
  while (outFd >= 0 || errFd >= 0) {
    std::vector<pollfd> fds;
    if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
    if (outFd >= 0) fds.push_back({outFd, POLLIN, 0});
    if (errFd >= 0) fds.push_back({errFd, POLLIN, 0});
    // The 200 ms limit lets the deadline be checked even while the child is silent.
    int n = ::poll(fds.data(), fds.size(), 200);
    if (n < 0 && errno != EINTR) throw SysError("poll");
    if (std::chrono::steady_clock::now() > deadline && !killed) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    for (const auto& p : fds) {
      if (!p.revents) continue;
      if (p.fd == inFd) {
        ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 && errno != EAGAIN) written = input.size();  // reader gone: drop the rest
        if (written >= input.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      // Hang-ups and errors come here too: a closed pipe reads as 0, and a terminal whose child
      // side is closed fails with EIO, which also counts as the end.
      ssize_t r = ::read(p.fd, buf, sizeof buf);
      if (r > 0) {
        (p.fd == outFd ? result.out : result.err).append(buf, static_cast<size_t>(r));
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        ::close(p.fd);
        (p.fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
  // The child may close both outputs before taking all its input; closing this end keeps it from
  // waiting for more during waitpid.
  if (inFd >= 0) ::close(inFd);
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  result.status = DecodeStatus(raw);
  if (killed) result.err += "\nharness: killed after the run guard expired\n";
  return result;
}

}  // namespace e2e
