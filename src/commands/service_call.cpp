// The shared frame of the body-less service commands.
#include "commands/service_call.h"

#include "core/command_failure.h"
#include "core/service_request.h"
#include "core/utils.h"
#include "terminal/ui.h"

namespace qc {

bool statusHas(const HttpResponse& response, const std::string& code) {
  return response.statusLine.find(code) != std::string::npos;
}

std::string bodyFailureText(const HttpResponse& response) { return "\n" + response.body + "\n"; }

// Failed never returns; the throw only tells the compiler so for the virtual call.
void failWithBody(const HttpResponse& response) {
  const std::string text = bodyFailureText(response);
  StdUI().Failed(text);
  throw CommandFailure(text);
}

HttpResponse callService(const MultiCmd& cmd, const std::string& method, const std::string& resourcePath,
                         const std::string& tok, const std::string& space_id, const std::string& successCode) {
  return callService(cmd, method, resourcePath, tok, space_id, successCode, Refusal{});
}

HttpResponse callService(const MultiCmd& cmd, const std::string& method, const std::string& resourcePath,
                         const std::string& tok, const std::string& space_id, const std::string& successCode,
                         const Refusal& refusal) {
  HttpResponse response = Request(cmd.serviceUrl(resourcePath), method, tok, space_id);
  if (statusHas(response, successCode)) return response;
  if (statusHas(response, "401")) authErr();
  for (const std::string& code : refusal.codes) {
    if (statusHas(response, code)) StdUI().Failed(refusal.message);
  }
  failWithBody(response);
}

}  // namespace qc
