// The one way the plug-in talks to the service. Every request goes through a ServiceClient:
// with the client certificate set of a directory (read fresh and checked before anything is
// sent, the server checked against the set's CA alone, never a proxy), or, for the certificate
// refresh that comes before any set exists, against the trusted roots with the environment's
// proxies. Each exchange is traced under the same labels. A client is safe to use from several
// threads at once. Given the run's connections, its requests reuse open connections of the
// same identity, and a request can have its connection opened ahead of time (Open...).
//
// Every call carries the access token or the client certificate, so a call is refused, before
// anything is sent, when its URL is not https or a header value holds a control character
// (which would end the header line and start another).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/error.h"
#include "transport/http_client.h"

namespace qc {

class Printer;
class RequestForwarder;
class ServiceConnections;
struct ClientKeyPair;
struct ServiceCa;

using Headers = std::vector<std::pair<std::string, std::string>>;

struct ServiceCall {
  std::string method = "GET";
  std::string url;
  Headers headers;  // sent in this order
  std::string body;
  // Headers whose values the trace shows as the private-data mask (names in any letter case).
  std::vector<std::string> secretHeaders;
  // What the trace shows of the body, under "Request Body"; nothing when empty.
  std::string bodyTrace;
  // A reply body to hand on as it arrives (transport/http_client.h); read whole otherwise.
  BodyStream stream;
};

// A call that never reached the service fails with kind kKeyPair (its cause: the load error),
// kCa, kRefusedCall or kCertificateDates (support/error.h).

// Whether Send refuses a client certificate outside its validity dates. Only init, which has
// just been given the set by the service, skips the check: the local clock may lag the
// service's.
enum class CertificateDates { kChecked, kNotChecked };

class ServiceClient {
 public:
  // Calls made with the set stored in `certDir`; over the run's `connections` when given,
  // else each on a new connection of its own. With a `refusal` (an address that cannot be
  // used), every call fails with it and nothing is read, opened or sent.
  ServiceClient(std::string certDir, Printer& trace, ServiceConnections* connections = nullptr,
                MaybeError refusal = std::nullopt, CertificateDates dates = CertificateDates::kChecked);

  const std::string& certDir() const { return certDir_; }

  // Sends with the client certificate set. Fails (as a value) when the key pair or CA cannot
  // be used or the certificate is expired or not yet valid, with the kinds above and the
  // messages the user sees, or when the exchange fails; any HTTP status is a response.
  Result<HttpResponse> Send(const ServiceCall& call) const;

  // Sends without a client certificate, trusting the system's roots (SSL_CERT_FILE and
  // SSL_CERT_DIR when set) and using the environment's proxies.
  Result<HttpResponse> SendWithTrustedRoots(const ServiceCall& call) const;

  // Opens the connections of calls that Send (or SendWithTrustedRoots) is expected to make
  // shortly, sending nothing: a call goes when the same call is sent. Silent: a key pair or
  // CA that cannot be used, or a call that Send would refuse, opens nothing and is reported by
  // Send as usual. Needs connections.
  void OpenAhead(const std::vector<ServiceCall>& calls) const;
  void OpenAheadWithTrustedRoots(const std::vector<ServiceCall>& calls) const;

 private:
  // Sends the call over the connection settings of `request`, direct.
  Result<HttpResponse> exchange(const ServiceCall& call, HttpRequest request) const;
  // The call handed on to the run's forwarder under the stored set's pool key `key`, before
  // the set is decoded; nothing when there is no forwarder or it did not take the call (the
  // call then goes direct, and is not offered again).
  std::optional<Result<HttpResponse>> offerToForwarder(const ServiceCall& call, const std::string& key) const;
  // The trace of a call that reached the service; the result unchanged.
  Result<HttpResponse> traced(const ServiceCall& call, Result<HttpResponse> sent) const;
  // The run's forwarder, for calls with the stored set; nothing without one.
  RequestForwarder* forwarder() const;
  // The pool key of the set stored in the directory, from its bytes; nothing when a file
  // cannot be read.
  std::optional<std::string> storedKey() const;
  // Why the pair's certificate must not be used now, when its dates are checked.
  MaybeError datesError(const ClientKeyPair& pair) const;

  std::string certDir_;
  Printer& trace_;
  ServiceConnections* connections_;
  MaybeError refusal_;
  CertificateDates dates_;
};

// The pool key of connections made with a client certificate set: requests share connections
// only when it is the same.
std::string ClientConnectionKey(const ClientKeyPair& pair, const ServiceCa& ca);
std::string ClientConnectionKey(const std::string& certPem, const std::string& keyPem, const std::string& caPem);

// Loads the libraries that requests use (libcurl, OpenSSL) ahead of the first request. A load
// failure is kept and reported by the first request.
void PreloadHttpsLibraries();

// The trace form of headers: "map[Name:[value] ...]", names in ascending order, the values of
// the `secret` headers (names compared ignoring case) replaced by the trace mask.
std::string HeadersTrace(const Headers& headers, const std::vector<std::string>& secret = {});

}  // namespace qc
