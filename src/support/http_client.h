// One HTTPS exchange on libcurl: client certificate from memory, a given CA or the system
// roots, proxies from the environment only when asked, ended when a time limit runs out, a
// new connection each call unless a connection pool is named. The body is read whole.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/error.h"
#include "support/time_limits.h"

namespace qc {

class ConnectionPool;
class TransferGate;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::string body;
  std::string clientCertPem;  // empty: no client certificate
  std::string clientKeyPem;
  std::string caPem;           // non-empty: trust only this CA
  bool useSystemRoots = false;  // with an empty caPem: SSL_CERT_FILE/SSL_CERT_DIR or the system bundle
  bool useEnvProxy = false;     // false: never use a proxy
  // When set, called with the connection's OpenSSL context (an SSL_CTX*) before the handshake
  // to install a client identity and trusted CA that the caller has already decoded; the PEM
  // texts above are then not decoded a second time, and no other CA is trusted. Returns false
  // when it could not. A libcurl without this hook uses the PEM texts instead.
  std::function<bool(void* tlsContext)> setUpTls;
  // When set, the exchange goes over a connection kept in the pool under `poolKey` where one
  // to the same host is free, and its connection stays there afterwards. The key must name
  // everything the connection was set up with (identity, trusted CA, proxy use).
  ConnectionPool* pool = nullptr;
  std::string poolKey;
  // When set, the request waits once its connection stands until the gate opens, and a
  // closed gate ends the exchange unsent (support/transfer_gate.h).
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

Result<HttpResponse> SendHttp(const HttpRequest& request);

// Headers in canonical capitalisation ("x-auth-token" -> "X-Auth-Token").
std::string CanonicalHeaderName(std::string_view name);

}  // namespace qc
