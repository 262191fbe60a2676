// Errors as values: a message, an optional kind tag and an optional cause.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qc {

// What kind of error it is, for the callers that tell errors apart; kNone where no caller does.
enum class ErrorKind {
  kNone,
  // System calls on files and programs: what is named does not exist, access to it is refused,
  // or anything else went wrong.
  kNotExist,
  kPermission,
  kIo,
  // A document that does not parse as JSON, or a reply whose JSON does not have the shape
  // expected of it.
  kJson,
  kInvalidJson,
  // Paths into configuration documents (config/jsonpath.h, plugin/plugin_config.h).
  kInvalidPath,
  kPathNotFound,
  kPathTypeNotMatched,
  kUnexpectedType,
  // Exchanges: failed on the way, not sent at all, or held while the server closed its
  // connection (sending it anew is safe) (transport/http_client.h).
  kTransport,
  kUnsent,
  kStaleConnection,
  // Calls with the stored client certificate set that never reached the service
  // (service/service_client.h): the key pair or the CA cannot be used, the call must not be
  // sent (plain HTTP, a bad header, an unusable address), the certificate is outside its dates.
  kKeyPair,
  kCa,
  kRefusedCall,
  kCertificateDates,
  // The connection agent's socket (agent/agent_socket.h): none there, no process listens on
  // it, another user's, another agent listens there, anything else.
  kAbsent,
  kDead,
  kOtherUser,
  kTaken,
  kFailed,
  // A shared library or one of its functions that cannot be loaded (transport/shared_library.h).
  kLoad,
};

// The kind's name, as the connection agent's protocol carries it ("transport"); "" for kNone.
std::string_view ErrorKindName(ErrorKind kind);
// The kind a name stands for; kNone for a name of no kind.
ErrorKind ErrorKindNamed(std::string_view name);

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kNone;
  std::shared_ptr<const Error> cause;

  Error() = default;
  explicit Error(std::string msg, ErrorKind k = ErrorKind::kNone, std::shared_ptr<const Error> c = nullptr)
      : message(std::move(msg)), kind(k), cause(std::move(c)) {}
};

// No error, or the error an operation met. An optional of its own type so that a call whose
// error is dropped does not compile unnoticed: a caller that means to ignore it says so.
struct [[nodiscard]] MaybeError : std::optional<Error> {
  using std::optional<Error>::optional;
  using std::optional<Error>::operator=;
};

// A value together with a possible error; the value is meaningful as the operation documents
// (often a default) even when an error is present.
template <class T>
struct [[nodiscard]] Result {
  T value{};
  MaybeError error;
  bool ok() const { return !error.has_value(); }
};

}  // namespace qc
