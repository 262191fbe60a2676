// The agent's sockets on POSIX: AF_UNIX stream sockets in a directory of the user's alone,
// SO_PEERCRED checked on both ends, poll() for every bounded wait, and posix_spawn with a new
// session for the detached start.
#include "agent/agent_socket.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/environment.h"
#include "support/text_forms.h"

extern char** environ;

namespace qc {
namespace {

// A directory of the user's alone: a real directory (not a link), owned by the user, that no
// one else may enter, read or write.
MaybeError privateDirectory(const std::string& path) {
  // lstat looks at the name itself, so a link is refused by the directory test below even when it
  // points to a good directory.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Error(Textf("%s does not exist", {path}), ErrorKind::kAbsent);
    return Error(Textf("%s cannot be examined: %s", {path, std::strerror(errno)}));
  }
  if (!S_ISDIR(st.st_mode)) return Error(Textf("%s is not a directory of its own (a link or a file)", {path}));
  if (st.st_uid != ::getuid()) return Error(Textf("%s belongs to another user", {path}));
  // Any permission bit for group or others refuses the directory: 0700 & 077 is 0 and passes, 0750
  // & 077 is 050 and does not.
  if ((st.st_mode & 077) != 0) return Error(Textf("%s is open to other users", {path}));
  return std::nullopt;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // The closing NUL must fit as well, so a path as long as the array is refused: with Linux's 108
  // bytes, 107 characters pass and 108 do not.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The kernel supplies these credentials, not the peer, so they cannot be claimed in a message. A
// failed query counts as a stranger.
bool peerIsUser(int handle) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(handle, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// Waits at most `limit` for `events` on the handle; false when none came.
bool waitFor(int handle, short events, std::chrono::milliseconds limit) {
  pollfd entry{handle, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    // A hangup or an error on the handle also counts as ready, though not asked for; the recv that
    // follows then finds out which it was.
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool AgentsSupported() { return true; }

size_t LongestSocketPath() { return sizeof(sockaddr_un::sun_path) - 1; }

Result<std::string> AgentDirectory(bool create) {
  std::string dir;
  const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
  // privateDirectory returns an error or nothing, so the negation means the directory passed. When
  // XDG_RUNTIME_DIR is unset, relative or not private, dir stays empty and the /tmp name is taken
  // below.
  if (runtime.starts_with("/") && !privateDirectory(runtime)) dir = runtime + "/qel-containers";
  // A name of at most 16 characters must fit beside it ("/" + hash + ".sock").
  if (dir.empty() || dir.size() + 1 + 21 > LongestSocketPath())
    dir = "/tmp/qel-containers-" + std::to_string(::getuid());
  // An existing name is no failure here, since someone else may have made it under /tmp: the check
  // below judges whatever stands there, whether just made or found.
  if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return {{}, Error(Textf("%s cannot be made: %s", {dir, std::strerror(errno)}))};
  if (MaybeError refused = privateDirectory(dir)) return {{}, refused};
  return {dir, std::nullopt};
}

LocalConnection::~LocalConnection() { Close(); }

LocalConnection& LocalConnection::operator=(LocalConnection&& other) noexcept {
  if (this != &other) {
    // The connection held so far is closed first, or its descriptor would leak; the self-move test
    // keeps this from closing the very handle being moved.
    Close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

void LocalConnection::Close() {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
}

bool LocalConnection::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE, which by default
    // ends the process; this way it is an ordinary false. send may take only part, hence the loop.
    const ssize_t n = ::send(handle_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

LocalConnection::Read LocalConnection::ReadExactly(char* out, size_t size, std::chrono::milliseconds limit) {
  // What has arrived is taken at once; the wait comes only when nothing has.
  while (size > 0) {
    // MSG_DONTWAIT leaves all waiting to waitFor, where it is bounded. The limit starts afresh
    // whenever the socket runs empty, so it bounds each pause and not the whole read.
    const ssize_t n = ::recv(handle_, out, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(handle_, POLLIN, limit)) return Read::kTimedOut;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::kFailed;
    // The peer closed before `size` bytes came. Bytes already copied to `out` stay there, but
    // their number is not reported.
    if (n == 0) return Read::kEnd;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return Read::kData;
}

Result<LocalConnection> ConnectLocal(const std::string& path) {
  sockaddr_un address;
  if (!fillAddress(path, address)) return {{}, Error("the socket path is too long", ErrorKind::kFailed)};
  // The connection owns the descriptor from here on, so each early return below closes it.
  LocalConnection connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.open()) return {{}, Error(std::strerror(errno), ErrorKind::kFailed)};
  // A local connect never waits on the network: it stands, or fails, at once.
  int done = -1;
  do {
    done = ::connect(connection.handle(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (done != 0 && errno == EINTR);
  if (done != 0) {
    const int error = errno;
    if (error == ENOENT) return {{}, Error("no socket", ErrorKind::kAbsent)};
    // The socket file is there but nobody listens behind it. Listen relies on this kind to tell a
    // leftover file from one in use.
    if (error == ECONNREFUSED) return {{}, Error("no process listens on the socket", ErrorKind::kDead)};
    return {{}, Error(std::strerror(error), ErrorKind::kFailed)};
  }
  // Checked before the caller gets the connection, so no request is ever written to another user's
  // process.
  if (!peerIsUser(connection.handle())) return {{}, Error("the socket is another user's", ErrorKind::kOtherUser)};
  return {std::move(connection), std::nullopt};
}

LocalListener::~LocalListener() {
  // Only the descriptor is closed. The socket file stays unless Unlist was called, and a later
  // Listen at that path then finds it dead and replaces it.
  if (handle_ >= 0) ::close(handle_);
}

MaybeError LocalListener::Listen(const std::string& path) {
  sockaddr_un address;
  if (!fillAddress(path, address)) return Error("the socket path is too long");
  handle_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (handle_ < 0) return Error(std::strerror(errno));
  const auto bindIt = [&] { return ::bind(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0; };
  if (!bindIt()) {
    if (errno != EADDRINUSE) return Error(std::strerror(errno));
    // Left by an agent that has ended: nobody answers there any more.
    Result<LocalConnection> probe = ConnectLocal(path);
    // Only a refused connection proves the file a leftover. An answer, another user's socket or
    // any other failure leaves the file alone.
    if (probe.ok() || probe.error->kind != ErrorKind::kDead)
      return Error("another agent listens there", ErrorKind::kTaken);
    ::unlink(path.c_str());
    if (!bindIt()) return Error(std::strerror(errno));
  }
  ::chmod(path.c_str(), 0600);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || ::listen(handle_, 64) != 0) return Error(std::strerror(errno));
  // Set only once everything has succeeded, so after a failed Listen the path is empty and Unlist
  // removes nothing.
  path_ = path;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return std::nullopt;
}

std::optional<LocalConnection> LocalListener::Accept(std::chrono::milliseconds limit) {
  if (!waitFor(handle_, POLLIN, limit)) return std::nullopt;
  LocalConnection connection(::accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC));
  if (!connection.open()) return std::nullopt;
  // Another user's process: closed at once, before a byte is read from it.
  if (!peerIsUser(connection.handle())) return std::nullopt;
  return connection;
}

bool LocalListener::StillListed() const {
  struct stat st {};
  // Device and inode together identify the file: a socket made later at the same path by another
  // agent does not match.
  return ::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == device_ && st.st_ino == inode_;
}

void LocalListener::Unlist() {
  // Without the check, an agent that is ending could remove the socket of its successor.
  if (!path_.empty() && StillListed()) ::unlink(path_.c_str());
}

std::vector<std::string> DirectoryEntries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  // The names come as readdir gives them, unsorted and with "." and ".." among them.
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string OwnExecutable() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no NUL and cuts silently, so a result that fills all 4096 bytes may be
  // incomplete and counts as unknown.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

MaybeError StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return Error("nothing to start");
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  for (int target : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
  // File actions run in the order added: first 0 to 2 are opened on the null device, then
  // everything from 3 up is closed.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t defaults;
  // Ignored signals stay ignored across an exec, and so does a blocked mask; both are reset so
  // that the agent does not inherit the command's settings.
  sigfillset(&defaults);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // The signal sets above take effect only through their flags. SETSID takes the agent out of the
  // command's session and its terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number instead of setting errno, and takes argv[0] as a path
  // without searching PATH.
  const int error = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return Error(std::strerror(error));
  return std::nullopt;
}

}  // namespace qc
