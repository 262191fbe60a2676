// The Windows build has no connection agent: every request goes direct. These stand-ins say
// so, and nothing here is ever reached while AgentsSupported() is false.
#include "agent/agent_socket.h"

namespace qc {
namespace {

// The one error shared by the functions here that can report a reason, so callers see the same
// kind and text from each.
Error notAvailable() { return Error("the connection agent is not available on Windows", ErrorKind::kFailed); }

}  // namespace

bool AgentsSupported() { return false; }

// With a limit of zero, no socket path ever fits.
size_t LongestSocketPath() { return 0; }

Result<std::string> AgentDirectory(bool) { return {{}, notAvailable()}; }

LocalConnection::~LocalConnection() { Close(); }

// Nothing is closed before the handle is overwritten, because no function here opens one; Close
// likewise only resets the number.
LocalConnection& LocalConnection::operator=(LocalConnection&& other) noexcept {
  handle_ = other.handle_;
  other.handle_ = -1;
  return *this;
}

void LocalConnection::Close() { handle_ = -1; }

bool LocalConnection::WriteAll(std::string_view) { return false; }

// Reports a failure rather than an end or a timeout, and leaves the buffer untouched.
LocalConnection::Read LocalConnection::ReadExactly(char*, size_t, std::chrono::milliseconds) { return Read::kFailed; }

Result<LocalConnection> ConnectLocal(const std::string&) { return {{}, notAvailable()}; }

LocalListener::~LocalListener() = default;

MaybeError LocalListener::Listen(const std::string&) { return notAvailable(); }

// Returns at once, without waiting for the limit.
std::optional<LocalConnection> LocalListener::Accept(std::chrono::milliseconds) { return std::nullopt; }

bool LocalListener::StillListed() const { return false; }

void LocalListener::Unlist() {}

std::vector<std::string> DirectoryEntries(const std::string&) { return {}; }

bool DirectoryExists(const std::string&) { return false; }

std::string OwnExecutable() { return {}; }

MaybeError StartDetached(const std::vector<std::string>&) { return notAvailable(); }

}  // namespace qc
