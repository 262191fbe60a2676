// The body-less service request for work on a thread other than the command's own.
//
// Request ends the command where it fails: "FAILED" is printed at once on the calling thread.
// A task must not print that line itself, or it would appear out of place (and once per
// failing task); TaskRequest takes the same steps and writes the same traces as Request, but
// returns every failure as an error whose message is the text Request fails with, so the
// command's thread can raise it when it comes to that task's result.
#pragma once

#include <string>

#include "support/error.h"
#include "support/http_client.h"

namespace qc {

Result<HttpResponse> TaskRequest(const std::string& url, const std::string& method, const std::string& tok,
                                 const std::string& space_id);

}  // namespace qc
