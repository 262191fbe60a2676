// The failures that several commands end with, worded in one place.
#pragma once

#include <string>

#include "support/failure.h"
#include "transport/http_client.h"

namespace qc {

// The login state was refused (status 401).
CommandFailure LoginExpired();
// The Docker CLI refused the command word.
CommandFailure UnsupportedCommand();
// A group command got no group name.
CommandFailure MissingGroupName();
// A command that needs the settings of init ran before init.
CommandFailure NotInitialized();
// The sentence of that failure, for the commands that show it after "FAILED".
std::string NotInitializedText();
// A status the command does not expect: "FAILED", then the reply body on lines of its own.
CommandFailure BodyFailure(const HttpResponse& response);

}  // namespace qc
