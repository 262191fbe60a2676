// The help text, the help command and the fixed usage lines.
#include "core/help.h"

#include <algorithm>
#include <array>
#include <utility>

#include "build_settings.h"
#include "core/command_failure.h"
#include "support/text_forms.h"
#include "terminal/color.h"
#include "terminal/console.h"
#include "terminal/ui.h"

namespace qc {

// Empty until InitHelpContent has run; answerHelp prints whatever it holds at that moment.
std::string helpContent;

namespace {

// The help list: entry (with "(Docker)" for the commands passed to the Docker CLI) and text.
constexpr std::pair<const char*, const char*> kHelpEntries[] = {
    {"build(Docker)", "Build an image from a Dockerfile."},
    {"group", "Manage scaling groups."},
    {"images(Docker)", "List images."},
    {"inspect(Docker)", "Return low-level information on a container or image."},
    {"info", "Display information about Qel Containers."},
    {"init", "Initialize Qel Containers CLI."},
    {"ip", "Manage public IP addresses for single container."},
    {"logs", "Retrieve container logs."},
    {"namespace", "Manage your Qel Containers private registry."},
    {"pause(Docker)", "Pause all processes within a container."},
    {"ps(Docker)", "List containers."},
    {"restart(Docker)", "Restart a running container."},
    {"rm(Docker)", "Remove one or more containers."},
    {"rmi", "Remove one or more images."},
    {"run(Docker)", "Run a command in a new container."},
    {"route", "Manage hostname routing to groups."},
    {"search(Docker)", "Search for an image on Docker Hub."},
    {"start(Docker)", "Start a stopped container."},
    {"stop(Docker)", "Stop a running container."},
    {"unpause(Docker)", "Unpause a paused container."},
    {"update", "Update Qel Containers plug-in."},
    {"volume", "Manage persistent volume storage."},
    {"cpi", "Copy image."},
    {"help", ""},  // the last entry: no text, no padding
};

// Column, counted from the start of the name, at which the descriptions line up.
constexpr size_t kEntryWidth = 20;

// Indexed by FixedUsage; "%s" is the command prefix.
constexpr std::array<const char*, 14> kFixedUsages = {
    "%s group rm GROUP_NAME",
    "%s group create [--name,-n GROUP_NAME] [--memory,-m MEMORY_SIZE] [--env,-e ENVIRONMENT_VARIABLE] "
    "[--publish,-p PORT] [--volume,-v VOLUME_NAME] [--min MIN_INSTANCE_COUNT] [--max MAX_INSTANCE_COUNT] "
    "[--desired DESIRED_INSTANCE_COUNT] [--auto] IMAGE_NAME [COMMAND [COMMAND ...]]",
    "%s group inspect GROUP_NAME",
    "%s group update [--min MIN_INSTANCE_COUNT] [--max MAX_INSTANCE_COUNT] [--desired DESIRED_INSTANCE_COUNT] "
    "[--auto true|false] GROUP_NAME",
    "%s group instances GROUP_NAME",
    "%s volume rm VOLUME_NAME",
    "%s volume create VOLUME_NAME",
    "%s volume inspect VOLUME_NAME",
    "%s ip release IP_ADDRESS",
    "%s ip bind IP_ADDRESS CONTAINER_INSTANCE_ID",
    "%s ip unbind IP_ADDRESS CONTAINER_INSTANCE_ID",
    "%s namespace set NAMESPACE",
    "%s route map [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME",
    "%s route unmap [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME",
};

// Puts the text together from the command prefix, the entry table and the documentation host, so a
// new command needs only a new row in kHelpEntries.
std::string buildHelpContent() {
  const std::string prefix = kCommandPrefix;
  std::string text = prefix + " COMMAND [COMMAND OPTIONS] [ARGUMENTS...]\n\nQel Containers commands:\n\n";
  for (const auto& [entry, description] : kHelpEntries) {
    std::string name = entry;
    text += "    " + name;
    // Pads the name to kEntryWidth: "build(Docker)" has 13 characters and gets 7 blanks. The min
    // keeps the unsigned subtraction from wrapping for a name longer than the column, which would
    // then run straight into its description. An empty description skips the padding too, so the
    // line has no trailing blanks.
    if (*description) text += std::string(kEntryWidth - std::min(kEntryWidth, name.size()), ' ') + description;
    text += '\n';
  }
  text += "\nYou can run \"docker COMMAND --help\" for more information on commands that are followed by (Docker).\n";
  text += "Use \"export HALCYRA_TRACE=true\" or \"" + prefix +
          " COMMAND -v|--verbose [COMMAND OPTIONS] [ARGUMENTS...]\" to enable debug mode.\n\n";
  text += "For a full list of CLI commands, see the Qel Containers documentation at\n";
  text += std::string(settings::kDocsHost) + "/docs/containers/container_index.html\n\n";
  return text;
}

}  // namespace

// Has to run before the first help command is answered. Running it again just rebuilds the same
// text.
void InitHelpContent() { helpContent = buildHelpContent(); }

// Chooses by the number of words, counting "help" itself: one prints the general text, two
// describe a single command, more is a usage error.
int answerHelp(const MultiCmd& cmd, const Args& args) {
  if (args.size() <= 1) {
    WriteStdout("\nUSAGE:\n    " + helpContent + "\n");
    return 0;
  }
  if (args.size() == 2) {
    const std::string& word = args[1];
    std::string usage = cmd.getUsageForCommand(word);
    // Empty usage is the sign of an unknown word. The catch-all "*" entry has empty usage as well,
    // so "help *" is answered as not registered.
    if (usage.empty()) {
      WriteStdout(textf("%s: '%s' is not a registered command. See '%s'.\n",
                        {"halcyra", word, CommandColor(std::string(kCommandPrefix) + " help")}));
      // The message is already printed, so the failure carries only the text "1", which
      // exitStatusForFailure turns into status 1 without printing more.
      throw CommandFailure::exitWith(1);
    }
    WriteStdout(textf("NAME:\n   %s - %s\n\nUSAGE:\n   %s\n\n", {word, cmd.getDescriptionForCommand(word), usage}));
    return 0;
  }
  // No return follows, so this relies on FailedWithUsage leaving by an exception.
  StdUI().FailedWithUsage(cmd.getUsageForCommand("help"));
}

// The enumerator's position is the index into kFixedUsages: IpBind is 9 and picks the "ip bind"
// line. Both lists must therefore keep the same order, or a command shows another one's usage. An
// index past the array makes `at` throw std::out_of_range.
std::string fixedUsage(FixedUsage which) {
  return textf(kFixedUsages.at(static_cast<size_t>(which)), {kCommandPrefix});
}

}  // namespace qc
