/*
 * Builds the failures as values that the callers throw. Those made with Failed are shown after the
 * word FAILED, while Message shows its text alone.
 */
#include "commands/command_failures.h"

#include "commands/command_table.h"
#include "support/text_forms.h"
#include "terminal/color.h"
#include "terminal/service_text.h"

namespace qc {

CommandFailure LoginExpired() {
  return CommandFailure::Failed(
      Textf("A problem occurred with your login state. Your session might have expired, or there might be a "
            "different problem. Use \"%s\" to log in again.",
            {CommandColor("halcyra login")}));
}

CommandFailure UnsupportedCommand() {
  // The text ends in a line break and the report adds one more, so a blank line follows it.
  return CommandFailure::Failed(Textf("Command was not supported. See '%s' for a list of supported commands.\n",
                                      {CommandColor(std::string(kCommandPrefix) + " help")}));
}

CommandFailure MissingGroupName() { return CommandFailure::Failed("Specify a group name and try again."); }

std::string NotInitializedText() {
  return Textf("The Qel Containers CLI must be initialized. Enter \"%s\" to initialize it.",
               {CommandColor(std::string(kCommandPrefix) + " init")});
}

CommandFailure NotInitialized() { return CommandFailure::Message(NotInitializedText()); }

// Built by appending: GCC 12 at -O3 reports a false overlap for "\n" + text + "\n".
CommandFailure BodyFailure(const HttpResponse& response) {
  // A body shown as "x" becomes a message of an empty line, "x" and a line break, which sets the
  // reply apart from FAILED above it.
  std::string text = "\n";
  text += ServiceText(response.body);
  text += '\n';
  return CommandFailure::Failed(text);
}

}  // namespace qc
