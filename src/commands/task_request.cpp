// The service request with its failures returned as values (see task_request.h). It is built
// from the same pieces as Request: key pair and CA loading, the host's certificate directory,
// the header trace with the token masked.
#include "commands/task_request.h"

#include <utility>

#include "core/client_key_pair.h"
#include "core/service_request.h"
#include "core/utils.h"
#include "setup/certs.h"
#include "support/text_forms.h"

namespace qc {

Result<HttpResponse> TaskRequest(const std::string& url, const std::string& method, const std::string& tok,
                                 const std::string& space_id) {
  const std::string certDir = getCertHome(RequestHost(url));
  debugLog(debugValue, "Cert: ", {"Load cert in " + certDir});
  Result<ClientKeyPair> keyPair = LoadClientKeyPair(certDir);
  if (!keyPair.ok()) return {{}, Error("Error on loading client key pair.")};
  debugLog(debugValue, "Cert: ", {"Load cert successfully in " + certDir});
  Result<ServiceCa> ca = LoadServiceCa(certDir);
  if (!ca.ok()) return {{}, Error(textf("Error on loading the service's CA certificate: %v", {ca.error->message}))};

  HttpRequest request = ServiceConnection(std::move(keyPair.value), std::move(ca.value));
  request.method = method;
  request.url = url;
  if (!tok.empty()) request.headers.emplace_back("X-Auth-Token", tok);
  if (!space_id.empty()) request.headers.emplace_back("X-Auth-Project-Id", space_id);
  Result<HttpResponse> sent = SendHttp(request);
  if (!sent.ok()) return sent;

  debugLog(debugValue, "Url", {url});
  debugLog(debugValue, "Request Header", {HeadersTrace(request.headers, {"X-Auth-Token"})});
  debugLog(debugValue, "Response Status", {sent.value.statusLine});
  debugLog(debugValue, "Response Header", {HeadersTrace(sent.value.headers)});
  return sent;
}

}  // namespace qc
