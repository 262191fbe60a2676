#include "commands/docker_service.h"

#include <filesystem>
#include <system_error>

#include "commands/command_failures.h"
#include "commands/command_table.h"
#include "config/locations.h"
#include "docker/docker_cli.h"
#include "files/stored_set.h"
#include "service/address.h"
#include "support/failure.h"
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
    throw CommandFailure::Failed(NotInitializedText() + "\n");
  }
  throw CommandFailure::Failed(Textf("stat %s: %s", {dir, error.message()}));
}

}  // namespace

std::vector<std::string> DockerServiceOptions(const CommandContext& ctx) {
  if (ctx.host.serviceRefusal) throw CommandFailure::Failed(ctx.host.serviceRefusal->message);
  const std::string dir = CertDirectory(ctx.host.service);
  requireCertDir(dir);

  std::string host = ctx.host.service;
  if (host.starts_with("https://")) host.erase(0, 8);
  // The Docker CLI reads the files itself: it is given the directory of the set stored now, so
  // an init that replaces the set meanwhile cannot hand it a certificate of one set and the
  // key of another.
  return DockerConnectionOptions(StoredSetLocation(dir), host + ":" + kApiPort);
}

std::string DockerRunFailure(const ProcessResult& run) {
  if (!run.started) return "Docker was not found.";
  if (run.signal != 0) return Textf("The Docker CLI was ended by signal %d.", {run.signal});
  if (run.exitStatus == 0) return "";
  return Textf("The Docker CLI ended with exit status %d.", {run.exitStatus});
}

}  // namespace qc
