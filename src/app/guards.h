// The endpoint and login guards that stop a command before it needs the host's login.
#pragma once

#include <string>
#include <string_view>

#include "config/config_checker.h"
#include "terminal/ui.h"

namespace qc {

// "halcyra " + command, in the command colour.
std::string CommandPrompt(std::string_view command);

// Return when the condition holds; otherwise Say the hint on `ui` and throw the quiet
// silent command failure, which ends the process with status 1 and nothing more.
void PanicOnNoEndpoint(ConfigChecker& config, UI& ui);
void PanicOnNotLoggedIn(ConfigChecker& config, UI& ui);

}  // namespace qc
