// Pieces shared by the group and route commands: the missing-name failure and, for the
// commands that send a JSON body, the status decision that ends in authErr or the reply body.
#pragma once

#include "support/http_client.h"

namespace qc {

// Ends the command when a group name is missing: "FAILED" and a one-line message.
[[noreturn]] void failMissingGroupName();

// After the success codes were tested: "401" ends through authErr, anything else fails with
// the reply body verbatim.
[[noreturn]] void failUnexpectedStatus(const HttpResponse& response);

}  // namespace qc
