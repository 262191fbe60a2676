// The Docker pass-through: every command word the plug-in does not handle itself goes to the
// local Docker CLI, pointed at the service with the stored certificate set.
#include <string>
#include <vector>

#include "commands/command_failures.h"
#include "commands/command_table.h"
#include "commands/docker_service.h"
#include "docker/docker_cli.h"

namespace qc {
namespace {

// Shared handler of all the entries below. Their needs keep the default login = true, so Run has
// passed the login checks and filled ctx.host before this is called.
void passThrough(CommandContext& ctx) {
  // The connection options come first because the Docker CLI takes its global options only ahead
  // of the command word.
  std::vector<std::string> arguments = DockerServiceOptions(ctx);
  // For "ps -a" this becomes "qc", "ps", "-a"; DockerCommandArgs is given this prefixed form, not
  // ctx.args.
  Args withPrefix{"qc"};
  withPrefix.insert(withPrefix.end(), ctx.args.begin(), ctx.args.end());
  const std::vector<std::string> command = DockerCommandArgs(withPrefix);
  arguments.insert(arguments.end(), command.begin(), command.end());
  // Traced before the run, so the trace shows the full command even when Docker cannot be started.
  TraceLine(ctx.trace, "Handled by Docker CLi", {arguments});
  TraceLine(ctx.trace, "Current in args", {withPrefix});

  // The exit status counts as Docker's own answer only together with started and a signal of 0,
  // which is why the test below looks at all three.
  const ProcessResult run = RunDockerPassThrough(arguments);
  // Status 1 is the Docker CLI refusing the word; Docker ran and said why on the output the
  // user saw, and any other outcome is named.
  if (run.started && run.signal == 0 && run.exitStatus == 1) throw UnsupportedCommand();
  // An empty text means success, and the handler then returns without printing anything of its
  // own.
  if (const std::string failure = DockerRunFailure(run); !failure.empty()) throw CommandFailure::Failed(failure);
}

// A command word of the Docker CLI: listed with "(Docker)" where the Docker CLI's own help
// describes it.
constexpr CommandNeeds kDockerNeeds{};

}  // namespace

// A const at namespace scope is local to its source file by default; extern gives the entry
// external linkage, so the command table can take its address. The command word counts towards
// minWords, so "build" without a path has one word and Run shows the usage line instead of calling
// the handler.
extern const CommandEntry kBuildCommand = {
    .word = "build",
    .description = "Build an image from a Dockerfile (docker is required)",
    .usage = "halcyra qc build [--tag|-t TAG_NAME] [--no-cache] [--pull] [--quiet] DOCKER_FILE_PATH",
    .help = {.entry = "build(Docker)", .text = "Build an image from a Dockerfile.", .position = 10},
    .needs = kDockerNeeds,
    .minWords = 2,
    .handler = passThrough,
};
// minWords stays at its default of 1 here, so "images" alone goes straight to Docker.
extern const CommandEntry kImagesCommand = {
    .word = "images",
    .description = "List images (docker is required)",
    .usage = "halcyra qc images [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "images(Docker)", .text = "List images.", .position = 30},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
// With minWords at 1 the count check cannot fail for this entry, so a missing argument is left for
// Docker to report.
extern const CommandEntry kInspectCommand = {
    .word = "inspect",
    .description = "Return low-level information on a container or image (docker is required)",
    .usage = "halcyra qc inspect [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "inspect(Docker)",
             .text = "Return low-level information on a container or image.",
             .position = 40},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
// The position orders the help list independently of the table, so entries defined elsewhere can
// take the numbers between 40 and 100.
extern const CommandEntry kPauseCommand = {
    .word = "pause",
    .description = "Pause all processes within a container (docker is required)",
    .usage = "halcyra qc pause [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "pause(Docker)", .text = "Pause all processes within a container.", .position = 100},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
// Without subcommands, pickSubCommand returns null and Run calls the handler directly, so the
// words after "ps" are not matched against anything here.
extern const CommandEntry kPsCommand = {
    .word = "ps",
    .description = "List containers (docker is required)",
    .usage = "halcyra qc ps [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "ps(Docker)", .text = "List containers.", .position = 110},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
extern const CommandEntry kRestartCommand = {
    .word = "restart",
    .description = "Restart a running container (docker is required)",
    .usage = "halcyra qc restart [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "restart(Docker)", .text = "Restart a running container.", .position = 120},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
// The usage line asks for at least one ID, but the count is not enforced before Docker runs.
extern const CommandEntry kRmCommand = {
    .word = "rm",
    .description = "Remove one or more containers (docker is required)",
    .usage = "halcyra qc rm CONTAINER_INSTANCE_IDs...",
    .help = {.entry = "rm(Docker)", .text = "Remove one or more containers.", .position = 130},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
// Listed without the "(Docker)" mark, yet it runs through the same handler and needs the local
// Docker CLI as the others do.
extern const CommandEntry kRmiCommand = {
    .word = "rmi",
    .description = "Remove one or more images",
    .usage = "halcyra qc rmi IMAGE_NAMES...",
    .help = {.entry = "rmi", .text = "Remove one or more images.", .position = 140},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
// The exit status of the Docker CLI is not passed on as it is: passThrough turns a failed run into
// a command failure, which carries its own status.
extern const CommandEntry kRunCommand = {
    .word = "run",
    .description = "Run a command in a new container",
    .usage = "halcyra qc run [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "run(Docker)", .text = "Run a command in a new container.", .position = 150},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
// Sent with the same service connection options as the other words, although the search concerns
// Docker Hub.
extern const CommandEntry kSearchCommand = {
    .word = "search",
    .description = "Search for an image on Docker Hub (docker is required)",
    .usage = "halcyra qc search [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "search(Docker)", .text = "Search for an image on Docker Hub.", .position = 170},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
extern const CommandEntry kStartCommand = {
    .word = "start",
    .description = "Start a stopped container (docker is required)",
    .usage = "halcyra qc start [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "start(Docker)", .text = "Start a stopped container.", .position = 180},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
// Without this entry "stop" would still reach passThrough through the catch-all; the entry adds
// its description to the metadata and its line to the help list.
extern const CommandEntry kStopCommand = {
    .word = "stop",
    .description = "Stop a running container (docker is required)",
    .usage = "halcyra qc stop [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "stop(Docker)", .text = "Stop a running container.", .position = 190},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
// The default needs leave newestBuild and serviceLibraries off, so Run starts no newer-build check
// and loads no HTTPS libraries ahead for these commands.
extern const CommandEntry kUnpauseCommand = {
    .word = "unpause",
    .description = "Unpause a paused container (docker is required)",
    .usage = "halcyra qc unpause [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "unpause(Docker)", .text = "Unpause a paused container.", .position = 200},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
// Every other word: handed to the Docker CLI as it is, listed nowhere.
extern const CommandEntry kDockerCommand = {
    .word = "*",
    .description = "",
    .usage = "",
    .help = {.entry = nullptr, .text = "", .position = 0},
    .needs = kDockerNeeds,
    .handler = passThrough,
};

}  // namespace qc
