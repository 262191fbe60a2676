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
    "build", "Build an image from a Dockerfile (docker is required)",
    "halcyra qc build [--tag|-t TAG_NAME] [--no-cache] [--pull] [--quiet] DOCKER_FILE_PATH",
    {"build(Docker)", "Build an image from a Dockerfile.", 10}, kDockerNeeds, 2, {}, passThrough,
};
extern const CommandEntry kImagesCommand = {
    "images", "List images (docker is required)", "halcyra qc images [COMMAND OPTIONS] [ARGUMENTS...]",
    {"images(Docker)", "List images.", 30}, kDockerNeeds, 1, {}, passThrough,
};
extern const CommandEntry kInspectCommand = {
    "inspect", "Return low-level information on a container or image (docker is required)",
    "halcyra qc inspect [COMMAND OPTIONS] [ARGUMENTS...]",
    {"inspect(Docker)", "Return low-level information on a container or image.", 40}, kDockerNeeds, 1, {},
    passThrough,
};
extern const CommandEntry kPauseCommand = {
    "pause", "Pause all processes within a container (docker is required)",
    "halcyra qc pause [COMMAND OPTIONS] [ARGUMENTS...]",
    {"pause(Docker)", "Pause all processes within a container.", 100}, kDockerNeeds, 1, {}, passThrough,
};
extern const CommandEntry kPsCommand = {
    "ps", "List containers (docker is required)", "halcyra qc ps [COMMAND OPTIONS] [ARGUMENTS...]",
    {"ps(Docker)", "List containers.", 110}, kDockerNeeds, 1, {}, passThrough,
};
extern const CommandEntry kRestartCommand = {
    "restart", "Restart a running container (docker is required)",
    "halcyra qc restart [COMMAND OPTIONS] [ARGUMENTS...]",
    {"restart(Docker)", "Restart a running container.", 120}, kDockerNeeds, 1, {}, passThrough,
};
extern const CommandEntry kRmCommand = {
    "rm", "Remove one or more containers (docker is required)", "halcyra qc rm CONTAINER_INSTANCE_IDs...",
    {"rm(Docker)", "Remove one or more containers.", 130}, kDockerNeeds, 1, {}, passThrough,
};
extern const CommandEntry kRmiCommand = {
    "rmi", "Remove one or more images", "halcyra qc rmi IMAGE_NAMES...",
    {"rmi", "Remove one or more images.", 140}, kDockerNeeds, 1, {}, passThrough,
};
extern const CommandEntry kRunCommand = {
    "run", "Run a command in a new container", "halcyra qc run [COMMAND OPTIONS] [ARGUMENTS...]",
    {"run(Docker)", "Run a command in a new container.", 150}, kDockerNeeds, 1, {}, passThrough,
};
extern const CommandEntry kSearchCommand = {
    "search", "Search for an image on Docker Hub (docker is required)",
    "halcyra qc search [COMMAND OPTIONS] [ARGUMENTS...]",
    {"search(Docker)", "Search for an image on Docker Hub.", 170}, kDockerNeeds, 1, {}, passThrough,
};
extern const CommandEntry kStartCommand = {
    "start", "Start a stopped container (docker is required)", "halcyra qc start [COMMAND OPTIONS] [ARGUMENTS...]",
    {"start(Docker)", "Start a stopped container.", 180}, kDockerNeeds, 1, {}, passThrough,
};
extern const CommandEntry kStopCommand = {
    "stop", "Stop a running container (docker is required)", "halcyra qc stop [COMMAND OPTIONS] [ARGUMENTS...]",
    {"stop(Docker)", "Stop a running container.", 190}, kDockerNeeds, 1, {}, passThrough,
};
extern const CommandEntry kUnpauseCommand = {
    "unpause", "Unpause a paused container (docker is required)",
    "halcyra qc unpause [COMMAND OPTIONS] [ARGUMENTS...]",
    {"unpause(Docker)", "Unpause a paused container.", 200}, kDockerNeeds, 1, {}, passThrough,
};
extern const CommandEntry kCpiCommand = {
    "cpi", "Copy image", "halcyra qc cpi SOURCE_IMAGE DESTINATION_IMAGE",
    {"cpi", "Copy image.", 230}, kDockerNeeds, 1, {}, passThrough,
};
// Every other word: handed to the Docker CLI as it is, listed nowhere.
extern const CommandEntry kDockerCommand = {
    "*", "", "", {nullptr, "", 0}, kDockerNeeds, 1, {}, passThrough,
};

}  // namespace qc
