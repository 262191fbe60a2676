// The system side of the connection agent: its private socket directory, local stream sockets
// between a command and the agent (the peer's user checked on each), waits bounded in time,
// and starting the agent fully detached. POSIX only (agent_socket_posix.cpp); the Windows
// build has no agent (agent_socket_win32.cpp says so) and keeps the direct path.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace qc {

// Whether this platform has the agent at all.
bool AgentsSupported();

// The directory that holds the user's agent sockets: "qel-containers" under XDG_RUNTIME_DIR
// when that is an absolute directory of the user's alone, else "/tmp/qel-containers-UID".
// With `create`, a missing directory is made 0700. Fails, with the reason, when the directory
// is missing (kind kAbsent), or is a link, someone else's or open to others (never used then).
Result<std::string> AgentDirectory(bool create);

// The longest socket path the system takes.
size_t LongestSocketPath();

// One end of a local stream connection. Closed when destroyed.
class LocalConnection {
 public:
  LocalConnection() = default;
  explicit LocalConnection(int handle) : handle_(handle) {}
  ~LocalConnection();
  LocalConnection(LocalConnection&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  LocalConnection& operator=(LocalConnection&& other) noexcept;
  LocalConnection(const LocalConnection&) = delete;
  LocalConnection& operator=(const LocalConnection&) = delete;

  bool open() const { return handle_ >= 0; }
  int handle() const { return handle_; }
  // Writes all of `bytes`; false when the peer is gone or the write failed.
  bool WriteAll(std::string_view bytes);
  enum class Read { kData, kEnd, kTimedOut, kFailed };
  // Reads exactly `size` bytes into `out`, waiting at most `limit` for each byte to arrive.
  Read ReadExactly(char* out, size_t size, std::chrono::milliseconds limit);
  void Close();

 private:
  int handle_ = -1;
};

// Connects to the socket at `path` and checks that the process listening there is the user's
// own. Fails with kind kAbsent (no socket there), kDead (a socket no process listens on),
// kOtherUser or kFailed.
Result<LocalConnection> ConnectLocal(const std::string& path);

// A listening socket at a path, the peer's user checked on every accepted connection.
class LocalListener {
 public:
  LocalListener() = default;
  ~LocalListener();
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // Listens at `path` (0600): a socket file left there by an agent that has ended is replaced;
  // one that still answers is not (fails with kind kTaken).
  MaybeError Listen(const std::string& path);
  // Waits at most `limit` for a connection of the user's own; connections of other users are
  // closed at once and not returned. Nothing when none came.
  std::optional<LocalConnection> Accept(std::chrono::milliseconds limit);
  // Whether the socket file at the path is still the one made by Listen.
  bool StillListed() const;
  // Removes the socket file, when it is still the one made by Listen.
  void Unlist();

 private:
  int handle_ = -1;
  std::string path_;
  unsigned long long device_ = 0, inode_ = 0;
};

// The names in directory `path`; none when it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& path);

// Whether `path` names an existing directory (links followed).
bool DirectoryExists(const std::string& path);

// The path of this running executable; empty when unknown.
std::string OwnExecutable();

// Starts `argv` (argv[0] a path) fully detached: a session of its own, the standard streams on
// the null device and no other descriptor inherited. Not waited for.
MaybeError StartDetached(const std::vector<std::string>& argv);

}  // namespace qc
