// Requests to the container service. Every request, with or without a body, goes through the
// same connection set-up: the key pair read fresh and checked, the server verified against the
// stored ca.pem and its name, a direct connection without time limits, a new connection each
// call.
#include "core/service_request.h"

#include <algorithm>
#include <map>

#include "core/client_key_pair.h"
#include "core/command_failure.h"
#include "core/utils.h"
#include "setup/certs.h"
#include "support/crypto_library.h"
#include "support/curl_library.h"
#include "support/text_forms.h"
#include "terminal/trace.h"
#include "terminal/ui.h"

namespace qc {
namespace {

// The connection settings shared by every service request; ends the command when the CA
// certificate cannot be used.
// The failure text of a CA certificate that cannot be used.
std::string caFailure(const Error& error) {
  return textf("Error on loading the service's CA certificate: %v", {error.message});
}

// Takes over keyPair and adds the CA for RequestWithBody. Failed does not return, so ca.value is
// moved only after a successful load. TryRequestWithCertDir loads the CA itself because it must
// hand the same text back as an error.
HttpRequest serviceConnection(const std::string& certDir, ClientKeyPair keyPair) {
  Result<ServiceCa> ca = LoadServiceCa(certDir);
  if (!ca.ok()) StdUI().Failed(caFailure(*ca.error));
  return ServiceConnection(std::move(keyPair), std::move(ca.value));
}

// check returns only when there is no error, so the moved value is always a real response,
// whatever its HTTP status.
HttpResponse sendOrFail(const HttpRequest& request) {
  Result<HttpResponse> sent = SendHttp(request);
  check(sent.error);
  return std::move(sent.value);
}

}  // namespace

void LoadHttpsLibraries() {
  (void)LoadCryptoLibrary();
  (void)LoadCurlLibrary();
}

// For a URL with "host:8443/v3" after the scheme the result is "host". Without a ":" or "/" the
// search gives npos, which as a length keeps the whole rest. The result picks the certificate
// directory through getCertHome, so a change here changes which key pair is loaded.
std::string RequestHost(const std::string& url) {
  std::string_view rest = url;
  if (rest.starts_with("http://")) rest.remove_prefix(7);
  if (rest.starts_with("https://")) rest.remove_prefix(8);
  return std::string(rest.substr(0, rest.find_first_of(":/")));
}

// The map sorts the names and gathers repeated headers under one canonical name, their values in
// the order they came. No headers at all give "map[]".
std::string HeadersTrace(const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::vector<std::string>& masked) {
  std::map<std::string, std::vector<std::string>> byName;
  for (const auto& [name, value] : headers) {
    const std::string canonical = CanonicalHeaderName(name);
    const bool secret = std::any_of(masked.begin(), masked.end(),
                                    [&](const std::string& m) { return CanonicalHeaderName(m) == canonical; });
    byName[canonical].push_back(secret ? kPrivateDataHidden : value);
  }
  std::string out = "map[";
  for (const auto& [name, values] : byName) {
    // The opening "map[" is 4 characters long, so a longer text already holds an entry and needs a
    // blank before the next one.
    if (out.size() > 4) out += ' ';
    out += name + ":" + listText(values);
  }
  return out + "]";
}

HttpResponse Request(const std::string& url, const std::string& method, const std::string& tok,
                     const std::string& space_id) {
  return RequestWithCertDir(getCertHome(RequestHost(url)), url, method, tok, space_id);
}

// Turns the returned error into the end of the command. The key-pair, CA and transport failures
// all arrive here as sent.error.
HttpResponse RequestWithCertDir(const std::string& certDir, const std::string& url, const std::string& method,
                                const std::string& tok, const std::string& space_id) {
  Result<HttpResponse> sent = TryRequestWithCertDir(certDir, url, method, tok, space_id);
  check(sent.error);
  return std::move(sent.value);
}

Result<HttpResponse> TaskRequest(const std::string& url, const std::string& method, const std::string& tok,
                                 const std::string& space_id) {
  return TryRequestWithCertDir(getCertHome(RequestHost(url)), url, method, tok, space_id);
}

// The one path behind Request, RequestWithCertDir and TaskRequest. It leaves at the first failure,
// in the order key pair, CA, exchange, and returns it as an error; ending the command is left to
// the caller, which keeps it usable from a task's thread.
Result<HttpResponse> TryRequestWithCertDir(const std::string& certDir, const std::string& url,
                                           const std::string& method, const std::string& tok,
                                           const std::string& space_id) {
  debugLog(debugValue, "Cert: ", {"Load cert in " + certDir});
  Result<ClientKeyPair> keyPair = LoadClientKeyPair(certDir);
  // The loader's own message is replaced by this fixed text, the same one RequestWithBody passes
  // to Failed.
  if (!keyPair.ok()) return {{}, Error("Error on loading client key pair.")};
  debugLog(debugValue, "Cert: ", {"Load cert successfully in " + certDir});
  Result<ServiceCa> ca = LoadServiceCa(certDir);
  if (!ca.ok()) return {{}, Error(caFailure(*ca.error))};

  HttpRequest request = ServiceConnection(std::move(keyPair.value), std::move(ca.value));
  request.method = method;
  request.url = url;
  // An empty token or space id leaves its header out altogether instead of sending it with an
  // empty value.
  if (!tok.empty()) request.headers.emplace_back("X-Auth-Token", tok);
  if (!space_id.empty()) request.headers.emplace_back("X-Auth-Project-Id", space_id);
  Result<HttpResponse> sent = SendHttp(request);
  // The exchange is traced only after it succeeded, so a transport failure leaves just the two
  // "Cert: " lines in the trace.
  if (!sent.ok()) return sent;

  debugLog(debugValue, "Url", {url});
  debugLog(debugValue, "Request Header", {HeadersTrace(request.headers, {"X-Auth-Token"})});
  debugLog(debugValue, "Response Status", {sent.value.statusLine});
  debugLog(debugValue, "Response Header", {HeadersTrace(sent.value.headers)});
  return sent;
}

HttpResponse RequestWithBody(const std::string& url, const std::string& method,
                             const std::vector<std::pair<std::string, std::string>>& headers,
                             const std::string& body, KeyPairFailure onKeyPairFailure) {
  const std::string certDir = getCertHome(RequestHost(url));
  Result<ClientKeyPair> keyPair = LoadClientKeyPair(certDir);
  if (!keyPair.ok()) {
    // Failed does not return, so the two Say lines and the exit status below belong to
    // ReportAndExit alone.
    if (onKeyPairFailure == KeyPairFailure::Failed) StdUI().Failed("Error on loading client key pair.");
    StdUI().Say("Error loading client key pair");
    StdUI().Say(keyPair.error->message);
    throw CommandFailure::exitWith(1);
  }
  debugLog(debugValue, "Cert: ", {"Load cert successfully"});

  HttpRequest request = serviceConnection(certDir, std::move(keyPair.value));
  request.method = method;
  request.url = url;
  // The caller's list replaces the request's headers whole. Nothing is added here, so a token or
  // content type has to be in that list.
  request.headers = headers;
  request.body = body;
  return sendOrFail(request);
}

}  // namespace qc
