// help: the help text with every listed command, or one command's name, description and usage.
#include <algorithm>
#include <string>
#include <vector>

#include "build_settings.h"
#include "commands/command_table.h"
#include "support/failure.h"
#include "support/text_forms.h"
#include "terminal/color.h"
#include "terminal/console.h"
#include "terminal/usage_failure.h"

namespace qc {
namespace {

// Width of the name column in the command list, not counting the four-blank indent.
constexpr size_t kEntryWidth = 20;

// The help text: the usage line, the listed commands in their help order, and where to read
// more; the last two lines are empty.
std::string helpText() {
  std::vector<const CommandEntry*> listed;
  // An entry whose help name is null stays out of the list, though the lookup by word in help()
  // does not test that name.
  for (const CommandEntry* entry : CommandTable())
    if (entry->help.entry) listed.push_back(entry);
  // Being stable, the sort keeps entries that share a position in their table order.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const CommandEntry* a, const CommandEntry* b) { return a->help.position < b->help.position; });

  const std::string prefix = kCommandPrefix;
  std::string text = prefix + " COMMAND [COMMAND OPTIONS] [ARGUMENTS...]\n\nQel Containers commands:\n\n";
  for (const CommandEntry* entry : listed) {
    const std::string name = entry->help.entry;
    text += "    " + name;
    // A name of 2 characters gets 18 blanks; one of 20 or more gets none, as std::min keeps the
    // unsigned subtraction from wrapping around. An entry with empty text gets no trailing blanks.
    if (*entry->help.text)
      text += std::string(kEntryWidth - std::min(kEntryWidth, name.size()), ' ') + entry->help.text;
    text += '\n';
  }
  text += "\nYou can run \"docker COMMAND --help\" for more information on commands that are followed by (Docker).\n";
  text += "Use \"export HALCYRA_TRACE=true\" or \"" + prefix +
          " COMMAND -v|--verbose [COMMAND OPTIONS] [ARGUMENTS...]\" to enable debug mode.\n\n";
  text += "For a full list of CLI commands, see the Qel Containers documentation at\n";
  text += settings::kDocsHost;
  text += "/docs/containers/container_index.html\n\n";
  return text;
}

// The first argument is the command's own word, so a size of 1 prints the whole list and 2
// describes a single command.
void help(CommandContext& ctx) {
  if (ctx.args.size() <= 1) {
    WriteStdout("\nUSAGE:\n    " + helpText() + "\n");
    return;
  }
  if (ctx.args.size() > 2) throw IncorrectUsage(ctx.command.usage);
  const std::string& word = ctx.args[1];
  const CommandEntry* entry = FindCommand(word);
  // A command with an empty usage text is reported as not registered, just like an unknown word.
  if (!entry || !*entry->usage) {
    WriteStdout(Textf("%s: '%s' is not a registered command. See '%s'.\n",
                      {"halcyra", word, CommandColor(std::string(kCommandPrefix) + " help")}));
    // The explanation is already on stdout, so the failure carries no message of its own.
    throw CommandFailure::Silent(1);
  }
  WriteStdout(Textf("NAME:\n   %s - %s\n\nUSAGE:\n   %s\n\n", {word, entry->description, entry->usage}));
}

}  // namespace

// A const at namespace scope has internal linkage by default; extern makes this entry visible to
// other source files.
extern const CommandEntry kHelpCommand = {
    .word = "help",
    .description = "Show help of Qel Containers plug-in",
    .usage = "halcyra qc help COMMAND",
    .help = {.entry = "help", .text = "", .position = 240},
    .needs = {.login = false},
    .handler = help,
};

}  // namespace qc
