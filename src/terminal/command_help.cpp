// Renders a command's help in the layout of the published command-line package.
#include "terminal/command_help.h"

#include "support/tab_writer.h"
#include "support/text_forms.h"

namespace qc {
namespace {

std::string render(const UsageCommand& c) {
  bool hasFlags = !c.flags.empty();
  std::string text = "NAME:\n   " + c.name + " - " + c.usage + "\n\nUSAGE:\n   command " + c.name +
                     (hasFlags ? " [command options]" : "") + " [arguments...]";
  // An empty description or flag list drops its whole section, heading included.
  if (!c.description.empty()) text += "\n\nDESCRIPTION:\n   " + c.description;
  if (hasFlags) {
    text += "\n\nOPTIONS:\n   ";
    // Each flag is followed by the indent of the next, so the list ends with a line of three
    // blanks.
    for (const auto& flag : c.flags) text += flag + "\n   ";
  }
  return text + "\n";
}

}  // namespace

std::string CommandHelpText(const UsageContext& context) {
  for (const auto& command : context.commands) {
    // The first match wins. Without the emptiness check, an empty current name would match any
    // command that has no short name.
    if (command.name == context.current || (!command.shortName.empty() && command.shortName == context.current)) {
      TabWriter writer(0, 8, 1, '\t');
      writer.Write(render(command));
      return writer.Flush();
    }
  }
  return Textf("No help topic for '%v'\n", {context.current});
}

}  // namespace qc
