// The Docker CLI pointed at the service: the connection options of the stored certificate set,
// shared by the pass-through and cpi, and how a run that did not succeed is told to the user.
#pragma once

#include <string>
#include <vector>

#include "commands/command.h"
#include "support/process.h"

namespace qc {

// The connection options for the service of `ctx` (the certificate set stored now and the
// service's host and port, each value joined with "="). Ends the command when the service
// address cannot be used or init has stored no certificate directory for it.
std::vector<std::string> DockerServiceOptions(const CommandContext& ctx);

// What the user is told of a Docker CLI run that did not end with status 0: "Docker was not
// found.", "The Docker CLI was ended by signal N." or "The Docker CLI ended with exit status
// N."; empty for a run that succeeded.
std::string DockerRunFailure(const ProcessResult& run);

}  // namespace qc
