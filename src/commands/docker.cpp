// The Docker pass-through: every command word the plug-in does not handle itself goes to the
// local Docker CLI, pointed at the service with the stored certificate set.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands/command_failures.h"
#include "commands/command_table.h"
#include "config/locations.h"
#include "files/stored_set.h"
#include "docker/docker_cli.h"
#include "service/address.h"
#include "support/text_forms.h"
#include "terminal/color.h"

namespace qc {
namespace {

// Ends the command unless init has stored a certificate directory for the service host.
void requireCertDir(const std::string& dir) {
  std::error_code error;
  (void)std::filesystem::status(dir, error);
  if (!error) return;
  if (error == std::errc::no_such_file_or_directory) {
    throw CommandFailure::Failed(Textf("The Qel Containers CLI must be initialized. Enter \"%s\" to initialize it.\n",
                                       {CommandColor(std::string(kCommandPrefix) + " init")}));
  }
  throw CommandFailure::Failed(Textf("stat %s: %s", {dir, error.message()}));
}

void passThrough(CommandContext& ctx) {
  if (ctx.host.serviceRefusal) throw CommandFailure::Failed(ctx.host.serviceRefusal->message);
  const std::string dir = CertDirectory(ctx.host.service);
  requireCertDir(dir);

  std::string host = ctx.host.service;
  if (host.starts_with("https://")) host.erase(0, 8);
  // The Docker CLI reads the files itself: it is given the directory of the set stored now, so
  // an init that replaces the set meanwhile cannot hand it a certificate of one set and the
  // key of another.
  std::vector<std::string> arguments = DockerConnectionOptions(StoredSetLocation(dir), host + ":" + kApiPort);
  Args withPrefix{"qc"};
  withPrefix.insert(withPrefix.end(), ctx.args.begin(), ctx.args.end());
  const std::vector<std::string> command = DockerCommandArgs(withPrefix);
  arguments.insert(arguments.end(), command.begin(), command.end());
  TraceLine(ctx.trace, "Handled by Docker CLi", {arguments});
  TraceLine(ctx.trace, "Current in args", {withPrefix});

  const ProcessResult run = RunDockerPassThrough(arguments);
  if (!run.started) throw CommandFailure::Failed("Docker was not found.");
  if (run.signal != 0) throw CommandFailure::Failed(Textf("The Docker CLI was ended by signal %d.", {run.signal}));
  if (run.exitStatus == 0) return;
  if (run.exitStatus == 1) throw UnsupportedCommand();
  // Docker ran and said why on the output the user saw; its status tells the rest.
  throw CommandFailure::Failed(Textf("The Docker CLI ended with exit status %d.", {run.exitStatus}));
}

// A command word of the Docker CLI: listed with "(Docker)" where the Docker CLI's own help
// describes it.
constexpr CommandNeeds kDockerNeeds{};

}  // namespace

extern const CommandEntry kBuildCommand = {
    .word = "build",
    .description = "Build an image from a Dockerfile (docker is required)",
    .usage = "halcyra qc build [--tag|-t TAG_NAME] [--no-cache] [--pull] [--quiet] DOCKER_FILE_PATH",
    .help = {.entry = "build(Docker)", .text = "Build an image from a Dockerfile.", .position = 10},
    .needs = kDockerNeeds,
    .minWords = 2,
    .handler = passThrough,
};
extern const CommandEntry kImagesCommand = {
    .word = "images",
    .description = "List images (docker is required)",
    .usage = "halcyra qc images [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "images(Docker)", .text = "List images.", .position = 30},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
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
extern const CommandEntry kPauseCommand = {
    .word = "pause",
    .description = "Pause all processes within a container (docker is required)",
    .usage = "halcyra qc pause [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "pause(Docker)", .text = "Pause all processes within a container.", .position = 100},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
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
extern const CommandEntry kRmCommand = {
    .word = "rm",
    .description = "Remove one or more containers (docker is required)",
    .usage = "halcyra qc rm CONTAINER_INSTANCE_IDs...",
    .help = {.entry = "rm(Docker)", .text = "Remove one or more containers.", .position = 130},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
extern const CommandEntry kRmiCommand = {
    .word = "rmi",
    .description = "Remove one or more images",
    .usage = "halcyra qc rmi IMAGE_NAMES...",
    .help = {.entry = "rmi", .text = "Remove one or more images.", .position = 140},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
extern const CommandEntry kRunCommand = {
    .word = "run",
    .description = "Run a command in a new container",
    .usage = "halcyra qc run [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "run(Docker)", .text = "Run a command in a new container.", .position = 150},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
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
extern const CommandEntry kStopCommand = {
    .word = "stop",
    .description = "Stop a running container (docker is required)",
    .usage = "halcyra qc stop [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "stop(Docker)", .text = "Stop a running container.", .position = 190},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
extern const CommandEntry kUnpauseCommand = {
    .word = "unpause",
    .description = "Unpause a paused container (docker is required)",
    .usage = "halcyra qc unpause [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "unpause(Docker)", .text = "Unpause a paused container.", .position = 200},
    .needs = kDockerNeeds,
    .handler = passThrough,
};
extern const CommandEntry kCpiCommand = {
    .word = "cpi",
    .description = "Copy image",
    .usage = "halcyra qc cpi SOURCE_IMAGE DESTINATION_IMAGE",
    .help = {.entry = "cpi", .text = "Copy image.", .position = 230},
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
