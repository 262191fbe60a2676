/*
 * Each guard returns quietly when its condition holds; otherwise it prints a hint naming the
 * command to run, and only then throws, since the silent failure carries no message of its own.
 */
#include "app/guards.h"

#include "support/failure.h"
#include "support/text_forms.h"
#include "terminal/color.h"

namespace qc {

std::string CommandPrompt(std::string_view command) { return CommandColor("halcyra " + std::string(command)); }

void PanicOnNoEndpoint(ConfigChecker& config, UI& ui) {
  if (config.HasAPIEndpoint()) return;
  ui.Say(Textf("No API endpoint set. Use '%s' to set an endpoint.\n", {CommandPrompt("api")}));
  throw CommandFailure::Silent(1);
}

void PanicOnNotLoggedIn(ConfigChecker& config, UI& ui) {
  if (config.IsLoggedIn()) return;
  ui.Say(Textf("Not logged in. Use '%s' to log in.\n", {CommandPrompt("login")}));
  throw CommandFailure::Silent(1);
}

}  // namespace qc
