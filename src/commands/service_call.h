// The common frame of the body-less service commands: send, test the status line for the
// success code, "401" ends through authErr, any other status fails with the body verbatim.
#pragma once

#include <string>
#include <vector>

#include "core/multi_cmd.h"
#include "support/http_client.h"

namespace qc {

// A command's own message for statuses that name a refused action (e.g. ip bind answered
// 400 or 404); tested after the success code and "401".
struct Refusal {
  std::vector<std::string> codes;
  std::string message;  // finished text, shown after "FAILED"
};

// Sends `method` to the resource path (already percent-encoded where it holds user names)
// and returns the response when its status line contains `successCode`.
HttpResponse callService(const MultiCmd& cmd, const std::string& method, const std::string& resourcePath,
                         const std::string& tok, const std::string& space_id, const std::string& successCode);

// The same, with a refusal message for the given status codes.
HttpResponse callService(const MultiCmd& cmd, const std::string& method, const std::string& resourcePath,
                         const std::string& tok, const std::string& space_id, const std::string& successCode,
                         const Refusal& refusal);

// Whether a status line holds `code` ("201 Created" holds "201").
bool statusHas(const HttpResponse& response, const std::string& code);

// The message of an unexpected status: "\n" + body + "\n".
std::string bodyFailureText(const HttpResponse& response);

// The failure of an unexpected status: "FAILED", then "\n" + body + "\n".
[[noreturn]] void failWithBody(const HttpResponse& response);

}  // namespace qc
