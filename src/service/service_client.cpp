#include "service/service_client.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "files/stored_set.h"
#include "service/cert_check.h"
#include "service/client_key_pair.h"
#include "service/request_forwarder.h"
#include "service/service_connections.h"
#include "transport/crypto_library.h"
#include "transport/curl_library.h"
#include "support/text_forms.h"
#include "terminal/trace.h"

namespace qc {
namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Why the call must not be sent, if it must not: the token and the client certificate travel
// over https alone, and a header name or value never holds a control character.
MaybeError checkCall(const ServiceCall& call) {
  if (!call.url.starts_with("https://")) {
    return Error(Textf("The request to %q was not sent: the access token and the client certificate are sent over "
                       "https only.",
                       {call.url}),
                 ErrorKind::kRefusedCall);
  }
  for (const auto& [name, value] : call.headers) {
    if (std::any_of(name.begin(), name.end(), isControl) || std::any_of(value.begin(), value.end(), isControl)) {
      return Error(Textf("The request to %q was not sent: the value of its header %q holds a control character.",
                         {call.url, name}),
                   ErrorKind::kRefusedCall);
    }
  }
  return std::nullopt;
}

// What a connection of each kind is set up with: requests share connections only when this
// is the same.
constexpr const char* kTrustedRootsKey = "trusted roots, environment proxies";

std::string clientKey(const std::string& certPem, const std::string& keyPem, const std::string& caPem) {
  return "client certificate\n" + certPem + keyPem + caPem;
}

// The request of `call` on top of the connection settings.
HttpRequest withCall(HttpRequest request, const ServiceCall& call) {
  request.method = call.method;
  request.url = call.url;
  request.headers = call.headers;
  request.body = call.body;
  request.stream = call.stream;
  return request;
}

}  // namespace

ServiceClient::ServiceClient(std::string certDir, Printer& trace, ServiceConnections* connections, MaybeError refusal,
                             CertificateDates dates)
    : certDir_(std::move(certDir)),
      trace_(trace),
      connections_(connections),
      refusal_(std::move(refusal)),
      dates_(dates) {}

MaybeError ServiceClient::datesError(const ClientKeyPair& pair) const {
  if (dates_ == CertificateDates::kNotChecked) return std::nullopt;
  MaybeError dates = CheckCertificateDates(pair.cert.get(), std::time(nullptr));
  if (!dates) return std::nullopt;
  return Error(dates->message, ErrorKind::kCertificateDates);
}

std::optional<std::string> ServiceClient::storedKey() const {
  std::vector<Result<std::string>> files = ReadStoredSet(certDir_, {"cert.pem", "key.pem", "ca.pem"});
  for (const Result<std::string>& file : files)
    if (!file.ok()) return std::nullopt;
  return clientKey(files[0].value, files[1].value, files[2].value);
}

RequestForwarder* ServiceClient::forwarder() const {
  return connections_ && !certDir_.empty() ? connections_->forwarder() : nullptr;
}

std::optional<Result<HttpResponse>> ServiceClient::offerToForwarder(const ServiceCall& call,
                                                                    const std::string& key) const {
  RequestForwarder* forwarder = this->forwarder();
  if (!forwarder) return std::nullopt;
  HttpRequest request;
  request.poolKey = key;
  request = withCall(std::move(request), call);
  Forwarded tried = forwarder->Forward(certDir_, request);
  TraceLine(trace_, "Connection", {tried.note});
  if (!tried.result) return std::nullopt;
  return traced(call, std::move(*tried.result));
}

Result<HttpResponse> ServiceClient::Send(const ServiceCall& call) const {
  if (refusal_) return {{}, refusal_};
  if (MaybeError refused = checkCall(call)) return {{}, refused};
  TraceLine(trace_, "Cert: ", {"Load cert in " + certDir_});
  // The set's bytes, read once: they name the agent that serves them and tell whether this
  // run has checked them before. A set that cannot be read is reported by the decoding below.
  const std::optional<std::string> key = connections_ ? storedKey() : std::nullopt;
  // A running agent takes the request before the set is decoded here: it was started for
  // these very bytes (its socket is named by them), decoded them then, and refuses requests
  // while its certificate is outside its dates. What it does not take goes direct, checked
  // here as always.
  if (key) {
    if (std::optional<Result<HttpResponse>> taken = offerToForwarder(call, *key)) return std::move(*taken);
  }
  // Requests sent together (info's tasks) check the stored identity one after another, so
  // that only the first decodes it; the lock is let go before the request travels.
  std::unique_lock<std::mutex> checking;
  if (connections_) checking = connections_->IdentityCheck();
  // The same bytes were read and checked before in this run: their check stands.
  if (std::optional<HttpRequest> known = key ? connections_->KnownConnection(*key) : std::nullopt) {
    checking = {};
    TraceLine(trace_, "Cert: ", {"Load cert successfully in " + certDir_});
    return exchange(call, std::move(*known));
  }
  StoredCredentials stored = LoadStoredCredentials(certDir_);
  if (!stored.pair.ok()) {
    auto cause = std::make_shared<const Error>(*stored.pair.error);
    return {{}, Error("Error on loading client key pair.", ErrorKind::kKeyPair, cause)};
  }
  TraceLine(trace_, "Cert: ", {"Load cert successfully in " + certDir_});
  if (MaybeError dates = datesError(stored.pair.value)) return {{}, dates};
  if (!stored.ca.ok()) {
    return {
        {},
        Error(Textf("Error on loading the service's CA certificate: %v", {stored.ca.error->message}), ErrorKind::kCa)};
  }
  const std::string poolKey = ClientConnectionKey(stored.pair.value, stored.ca.value);
  HttpRequest request = ServiceConnection(std::move(stored.pair.value), std::move(stored.ca.value));
  request.poolKey = poolKey;
  if (connections_) connections_->RememberConnection(request);
  checking = {};
  return exchange(call, std::move(request));
}

Result<HttpResponse> ServiceClient::SendWithTrustedRoots(const ServiceCall& call) const {
  if (refusal_) return {{}, refusal_};
  if (MaybeError refused = checkCall(call)) return {{}, refused};
  HttpRequest request;
  request.useSystemRoots = true;
  request.useEnvProxy = true;
  request.poolKey = kTrustedRootsKey;
  return exchange(call, std::move(request));
}

void ServiceClient::OpenAhead(const std::vector<ServiceCall>& calls) const {
  if (!connections_ || refusal_ || calls.empty()) return;
  // Requests that the forwarder will take need no connection of their own, nor the set
  // decoded here.
  if (RequestForwarder* forwarder = this->forwarder()) {
    std::optional<std::string> key = storedKey();
    if (!key || forwarder->Ready(certDir_, *key)) return;
  }
  // Read and checked once for all of them: the first connection starts no later than needed.
  StoredCredentials stored = LoadStoredCredentials(certDir_);
  if (!stored.pair.ok() || !stored.ca.ok() || datesError(stored.pair.value)) return;
  HttpRequest connection = ServiceConnection(std::move(stored.pair.value), std::move(stored.ca.value));
  connection.poolKey = clientKey(connection.clientCertPem, connection.clientKeyPem, connection.caPem);
  connections_->RememberConnection(connection);
  for (const ServiceCall& call : calls)
    if (!checkCall(call)) connections_->OpenAhead(withCall(connection, call));
}

void ServiceClient::OpenAheadWithTrustedRoots(const std::vector<ServiceCall>& calls) const {
  if (!connections_ || refusal_) return;
  HttpRequest connection;
  connection.useSystemRoots = true;
  connection.useEnvProxy = true;
  connection.poolKey = kTrustedRootsKey;
  for (const ServiceCall& call : calls)
    if (!checkCall(call)) connections_->OpenAhead(withCall(connection, call));
}

Result<HttpResponse> ServiceClient::exchange(const ServiceCall& call, HttpRequest request) const {
  request = withCall(std::move(request), call);
  return traced(call, connections_ ? connections_->Send(std::move(request)) : SendHttp(request));
}

Result<HttpResponse> ServiceClient::traced(const ServiceCall& call, Result<HttpResponse> sent) const {
  if (!sent.ok()) return sent;
  TraceLine(trace_, "Url", {call.url});
  TraceLine(trace_, "Request Header", {HeadersTrace(call.headers, call.secretHeaders)});
  if (!call.bodyTrace.empty()) TraceLine(trace_, "Request Body", {call.bodyTrace});
  TraceLine(trace_, "Response Status", {sent.value.statusLine});
  TraceLine(trace_, "Response Header", {HeadersTrace(sent.value.headers)});
  return sent;
}

std::string ClientConnectionKey(const ClientKeyPair& pair, const ServiceCa& ca) {
  return clientKey(pair.certPem, pair.keyPem, ca.pem);
}

std::string ClientConnectionKey(const std::string& certPem, const std::string& keyPem, const std::string& caPem) {
  return clientKey(certPem, keyPem, caPem);
}

void PreloadHttpsLibraries() {
  (void)LoadCryptoLibrary();
  (void)LoadCurlLibrary();
}

std::string HeadersTrace(const Headers& headers, const std::vector<std::string>& secret) {
  std::map<std::string, std::vector<std::string>> byName;
  for (const auto& [name, value] : headers) {
    const std::string canonical = CanonicalHeaderName(name);
    const bool hidden = std::any_of(secret.begin(), secret.end(),
                                    [&](const std::string& s) { return CanonicalHeaderName(s) == canonical; });
    byName[canonical].push_back(hidden ? kPrivateDataHidden : value);
  }
  std::string out = "map[";
  for (const auto& [name, values] : byName) {
    if (out.size() > 4) out += ' ';
    out += name + ":" + ListText(values);
  }
  return out + "]";
}

}  // namespace qc
