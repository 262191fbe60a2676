#include "service/service_client.h"

#include <algorithm>
#include <map>
#include <memory>

#include "config/file_io.h"
#include "service/client_key_pair.h"
#include "service/service_connections.h"
#include "support/crypto_library.h"
#include "support/curl_library.h"
#include "support/text_forms.h"
#include "terminal/trace.h"

namespace qc {

namespace {

// What a connection of each kind is set up with: requests share connections only when this
// is the same.
constexpr const char* kTrustedRootsKey = "trusted roots, environment proxies";

std::string clientKey(const std::string& certPem, const std::string& keyPem, const std::string& caPem) {
  return "client certificate\n" + certPem + keyPem + caPem;
}

std::string clientKey(const ClientKeyPair& pair, const ServiceCa& ca) { return clientKey(pair.certPem, pair.keyPem, ca.pem); }

// The request of `call` on top of the connection settings.
HttpRequest withCall(HttpRequest request, const ServiceCall& call) {
  request.method = call.method;
  request.url = call.url;
  request.headers = call.headers;
  request.body = call.body;
  return request;
}

}  // namespace

ServiceClient::ServiceClient(std::string certDir, Printer& trace, ServiceConnections* connections)
    : certDir_(std::move(certDir)), trace_(trace), connections_(connections) {}

std::optional<HttpRequest> ServiceClient::checkedBefore() const {
  if (!connections_) return std::nullopt;
  Result<std::string> cert = ReadWholeFile(certDir_ + "/cert.pem");
  Result<std::string> key = cert.ok() ? ReadWholeFile(certDir_ + "/key.pem") : Result<std::string>{};
  Result<std::string> ca = key.ok() ? ReadWholeFile(certDir_ + "/ca.pem") : Result<std::string>{};
  if (!ca.ok()) return std::nullopt;
  return connections_->KnownConnection(clientKey(cert.value, key.value, ca.value));
}

Result<HttpResponse> ServiceClient::Send(const ServiceCall& call) const {
  TraceLine(trace_, "Cert: ", {"Load cert in " + certDir_});
  // The same bytes were read and checked before in this run: their check stands.
  if (std::optional<HttpRequest> known = checkedBefore()) {
    TraceLine(trace_, "Cert: ", {"Load cert successfully in " + certDir_});
    return exchange(call, std::move(*known));
  }
  Result<ClientKeyPair> keyPair = LoadClientKeyPair(certDir_);
  if (!keyPair.ok()) {
    auto cause = std::make_shared<const Error>(*keyPair.error);
    return {{}, Error("Error on loading client key pair.", kKeyPairError, cause)};
  }
  TraceLine(trace_, "Cert: ", {"Load cert successfully in " + certDir_});
  Result<ServiceCa> ca = LoadServiceCa(certDir_);
  if (!ca.ok()) {
    return {{}, Error(Textf("Error on loading the service's CA certificate: %v", {ca.error->message}), kCaError)};
  }
  const std::string key = clientKey(keyPair.value, ca.value);
  HttpRequest request = ServiceConnection(std::move(keyPair.value), std::move(ca.value));
  request.poolKey = key;
  if (connections_) connections_->RememberConnection(request);
  return exchange(call, std::move(request));
}

Result<HttpResponse> ServiceClient::SendWithTrustedRoots(const ServiceCall& call) const {
  HttpRequest request;
  request.useSystemRoots = true;
  request.useEnvProxy = true;
  request.poolKey = kTrustedRootsKey;
  return exchange(call, std::move(request));
}

void ServiceClient::OpenAhead(const std::vector<ServiceCall>& calls) const {
  if (!connections_ || calls.empty()) return;
  // Read and checked once for all of them: the first connection starts no later than needed.
  Result<ClientKeyPair> keyPair = LoadClientKeyPair(certDir_);
  Result<ServiceCa> ca = keyPair.ok() ? LoadServiceCa(certDir_) : Result<ServiceCa>{};
  if (!keyPair.ok() || !ca.ok()) return;
  const std::string key = clientKey(keyPair.value, ca.value);
  HttpRequest connection = ServiceConnection(std::move(keyPair.value), std::move(ca.value));
  connection.poolKey = key;
  connections_->RememberConnection(connection);
  for (const ServiceCall& call : calls) connections_->OpenAhead(withCall(connection, call));
}

void ServiceClient::OpenAheadWithTrustedRoots(const std::vector<ServiceCall>& calls) const {
  if (!connections_) return;
  HttpRequest connection;
  connection.useSystemRoots = true;
  connection.useEnvProxy = true;
  connection.poolKey = kTrustedRootsKey;
  for (const ServiceCall& call : calls) connections_->OpenAhead(withCall(connection, call));
}

Result<HttpResponse> ServiceClient::exchange(const ServiceCall& call, HttpRequest request) const {
  request = withCall(std::move(request), call);
  Result<HttpResponse> sent = connections_ ? connections_->Send(std::move(request)) : SendHttp(request);
  if (!sent.ok()) return sent;
  TraceLine(trace_, "Url", {call.url});
  TraceLine(trace_, "Request Header", {HeadersTrace(call.headers, call.secretHeaders)});
  if (!call.bodyTrace.empty()) TraceLine(trace_, "Request Body", {call.bodyTrace});
  TraceLine(trace_, "Response Status", {sent.value.statusLine});
  TraceLine(trace_, "Response Header", {HeadersTrace(sent.value.headers)});
  return sent;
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
