// cpi: copies an image into the service's registry through the local Docker CLI, pointed at
// the service like the pass-through: the source is pulled, tagged as the destination and the
// destination pushed. The first step that fails ends the command.
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/docker_service.h"
#include "docker/docker_cli.h"
#include "support/failure.h"
#include "support/text_forms.h"
#include "terminal/usage_failure.h"

namespace qc {
namespace {

struct Step {
  std::vector<std::string> command;  // the Docker command after the connection options
  std::string what;                  // what the step does, as the failure names it
};

void copyImage(CommandContext& ctx) {
  if (ctx.args.size() != 3) throw IncorrectUsage(ctx.command.usage);
  const std::string& source = ctx.args[1];
  const std::string& destination = ctx.args[2];
  // Read once: the three steps use the same stored set.
  const std::vector<std::string> options = DockerServiceOptions(ctx);
  const Step steps[] = {
      {{"pull", source}, "pulling " + source},
      {{"tag", source, destination}, "tagging " + source + " as " + destination},
      {{"push", destination}, "pushing " + destination},
  };
  for (const Step& step : steps) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), step.command.begin(), step.command.end());
    TraceLine(ctx.trace, "Handled by Docker CLi", {arguments});
    const std::string failure = DockerRunFailure(RunDockerPassThrough(arguments));
    if (!failure.empty()) {
      throw CommandFailure::Failed(Textf("The image was not copied: %s failed. %s", {step.what, failure}));
    }
  }
  ctx.ui.Ok();
}

}  // namespace

extern const CommandEntry kCpiCommand = {
    .word = "cpi",
    .description = "Copy image",
    .usage = "halcyra qc cpi SOURCE_IMAGE DESTINATION_IMAGE",
    .help = {.entry = "cpi", .text = "Copy image.", .position = 230},
    .needs = {},
    .minWords = 3,
    .handler = copyImage,
};

}  // namespace qc
