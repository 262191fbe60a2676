// Every command word the plug-in does not handle itself goes to the local Docker CLI, pointed
// at the service with the stored certificate set.
#include "config/file_exists.h"
#include "core/multi_cmd.h"
#include "core/service_request.h"
#include "core/utils.h"
#include "setup/certs.h"
#include "setup/docker_cli.h"
#include "support/text_forms.h"
#include "terminal/color.h"
#include "terminal/ui.h"

namespace qc {
namespace {

// Ends the command unless init has stored a certificate directory for the service host.
void requireCertDir(const std::string& dir) {
  const PathPresence presence = CheckPathPresence(dir);
  if (presence.kind == PathPresence::Present) return;
  if (presence.kind == PathPresence::Missing) {
    StdUI().Failed(textf("The Qel Containers CLI must be initialized. Enter \"%s\" to initialize it.\n",
                         {CommandColor(textf("%s init", {"halcyra qc"}))}));
  }
  check(Error(presence.error));
}

}  // namespace

void MultiCmd::Qc_docker(const Args& args) {
  const std::string dir = getCertHome(vantoHost);
  requireCertDir(dir);

  std::string host = vantoHost;
  if (host.starts_with("https://")) host.erase(0, 8);
  std::vector<std::string> arguments = DockerConnectionOptions(dir, host + ":" + nginx_port);
  const std::vector<std::string> command = DockerCommandArgs(args);
  arguments.insert(arguments.end(), command.begin(), command.end());
  debugLog(debugValue, "Handled by Docker CLi", {arguments});
  debugLog(debugValue, "Current in args", {args});

  const ProcessResult run = RunDockerPassThrough(arguments);
  if (run.started && run.exitStatus == 0) return;
  if (run.started && run.exitStatus == 1) printErr();
  StdUI().Failed("Docker was not found.");
}

}  // namespace qc
