/*
 * Guards that a command runs before its real work. Each returns quietly when its condition holds;
 * otherwise it tells the user which command to run and throws a CommandFailure with 1, so callers
 * check no result.
 */
#include "config/guards.h"

#include "support/failure.h"
#include "support/text_forms.h"
#include "terminal/color.h"

namespace qc {

std::string getCommandPrompt(std::string_view command) {
  return CommandColor("halcyra " + std::string(command));
}

void PanicOnNoEndpoint(configChecker& config, UI& ui) {
  if (config.HasAPIEndpoint()) return;
  ui.Say(textf("No API endpoint set. Use '%s' to set an endpoint.\n", {getCommandPrompt("api")}));
  throw CommandFailure::Silent(1);
}

void PanicOnNotLoggedIn(configChecker& config, UI& ui) {
  if (config.IsLoggedIn()) return;
  ui.Say(textf("Not logged in. Use '%s' to log in.\n", {getCommandPrompt("login")}));
  throw CommandFailure::Silent(1);
}

}  // namespace qc
