// One HTTPS exchange on libcurl: client certificate from memory, a given CA or the system
// roots, proxies from the environment only when asked, ended when a time limit runs out, a
// new connection each call unless a connection pool is named. The body is read whole up to a
// bound, or handed on piece by piece as it arrives.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.h"
#include "transport/time_limits.h"

namespace qc {

class ConnectionPool;
class TransferGate;

// The most bytes of a reply body read whole: far above any real reply of the service, low
// enough that an endless or hostile reply cannot exhaust the memory.
inline constexpr size_t kReplyLimit = size_t{64} << 20;

struct HttpResponse;

// A reply body handed on as it arrives instead of being held whole.
struct BodyStream {
  // Asked once, with the final response's status code, before its first body byte: whether
  // this body is handed on (true) or read whole into the response (false).
  std::function<bool(int code)> wants;
  // When set, asked instead of `wants`, with the final response's status line and headers
  // (its body still empty): for a caller that passes the reply on whole, head first.
  std::function<bool(const HttpResponse& head)> wantsResponse;
  // Takes each piece in order; false ends the exchange with an error.
  std::function<bool(std::string_view piece)> write;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::string body;
  std::string clientCertPem;  // empty: no client certificate
  std::string clientKeyPem;
  std::string caPem;            // non-empty: trust only this CA
  bool useSystemRoots = false;  // with an empty caPem: SSL_CERT_FILE/SSL_CERT_DIR or the system bundle
  bool useEnvProxy = false;     // false: never use a proxy
  // When set, called with the connection's OpenSSL context (an SSL_CTX*) before the handshake
  // to install a client identity and trusted CA that the caller has already decoded; the PEM
  // texts above are then not decoded a second time, and no other CA is trusted. Returns false
  // when it could not. A libcurl without this hook uses the PEM texts instead.
  std::function<bool(void* tlsContext)> setUpTls;
  // A body read whole that grows beyond this ends the exchange with an error.
  size_t bodyLimit = kReplyLimit;
  // When its `wants` is set and says so, the body goes to `write` (not bounded) and the
  // response's body stays empty.
  BodyStream stream;
  // When set, the exchange goes over a connection kept in the pool under `poolKey` where one
  // to the same host is free, and its connection stays there afterwards. The key must name
  // everything the connection was set up with (identity, trusted CA, proxy use).
  ConnectionPool* pool = nullptr;
  std::string poolKey;
  // When set, the request waits once its connection stands until the gate opens, and a
  // closed gate ends the exchange unsent (transport/transfer_gate.h).
  TransferGate* gate = nullptr;
  // The limits of this exchange; CurrentTimeLimits() when not set.
  std::optional<TimeLimits> limits;
};

struct HttpResponse {
  int code = 0;
  std::string statusLine;  // e.g. "201 Created": code, a blank and the reason phrase
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Fails (as a value) when the exchange fails, the body exceeds the request's bound or a
// stream's writer refuses a piece; any HTTP status is a response. A held request that was not
// sent because the server had closed its connection meanwhile fails with kStaleConnection:
// sending it anew over a new connection is safe.
Result<HttpResponse> SendHttp(const HttpRequest& request);
// A body of announced length (a Content-Length value) is received into one buffer of that size:
// growing it step by step would hold the old and the new copy at once, half as much again as
// the body at the peak. Announcements beyond `limit`, or not a number, reserve nothing.
void ReserveAnnouncedBody(std::string& body, std::string_view lengthText, size_t limit);
// Why a reply over `limit` bytes was refused: "the reply is larger than 64 MiB, the most that
// is read".
std::string ReplyTooLargeDetail(size_t limit);

// Headers in canonical capitalisation ("x-auth-token" -> "X-Auth-Token").
std::string CanonicalHeaderName(std::string_view name);

}  // namespace qc
