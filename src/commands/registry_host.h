// The registry host init stored, for the commands that need an initialised plug-in.
#pragma once

#include <string>

#include "commands/command.h"

namespace qc {

// The stored registry host; ends the command with the not-initialised message when init has
// not run.
std::string InitialisedRegistryHost(CommandContext& ctx);

}  // namespace qc
