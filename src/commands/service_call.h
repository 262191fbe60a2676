// The common frame of the body-less service commands: send, test the status line for the
// success code, "401" ends through authErr, any other status fails with the body verbatim.
#pragma once

#include <string>

#include "core/multi_cmd.h"
#include "support/http_client.h"

namespace qc {

// Sends `method` to the resource path (already percent-encoded where it holds user names)
// and returns the response when its status line contains `successCode`.
HttpResponse callService(const MultiCmd& cmd, const std::string& method, const std::string& resourcePath,
                         const std::string& tok, const std::string& space_id, const std::string& successCode);

// The failure of an unexpected status: "FAILED", then "\n" + body + "\n".
[[noreturn]] void failWithBody(const HttpResponse& response);

}  // namespace qc
