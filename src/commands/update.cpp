// update: tells whether a newer build is published and, when one is, how to install it.
#include <string>

#include "build_settings.h"
#include "commands/command_table.h"
#include "plugin/version_check.h"
#include "support/text_forms.h"
#include "terminal/color.h"

namespace qc {
namespace {

void showUpdateSteps(CommandContext& ctx) {
  // A true result means the running build is the newest, so the command says so and ends.
  // Otherwise it prints two commands, first the uninstall and then the install.
  if (NewestBuildCheck(ctx.metadata.Version, ctx.ui, ctx.trace)) {
    ctx.ui.Say("You are using the latest version of the plug-in.");
    return;
  }
  ctx.ui.Say("\nTo update the Qel Containers plug-in, run the following commands:\n");
  ctx.ui.Say(CommandColor("halcyra plugin-uninstall Qel-Containers"));
  ctx.ui.Say(CommandColor(
      Textf("%s %s%s\n", {"halcyra plugin-install", settings::kDownloadPrefix, settings::kReleaseFileSuffix})));
}

}  // namespace

// A const at namespace scope is local to its source file by default; `extern` gives the entry
// external linkage, so other source files can refer to it.
extern const CommandEntry kUpdateCommand = {
    .word = "update",
    .description = "Update Qel Containers plug-in",
    .usage = "halcyra qc update",
    .help = {.entry = "update", .text = "Update Qel Containers plug-in.", .position = 210},
    .needs = {.login = false},
    .handler = showUpdateSteps,
};

}  // namespace qc
