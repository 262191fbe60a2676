// The calls of the local Docker CLI ("docker", found on PATH at each call, never through a
// shell): the daemon check and registry login of init, init's final check, and the pass-through.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace qc {

// Where the Docker CLI is pointed at the service: the stored certificate files and host:port.
struct DockerTarget {
  std::string caPath, certPath, keyPath, host, port;
};

// The outcome of a Docker CLI run that init reports: `error` is the run error's text
// ("exit status 1", or why it could not start), empty on success.
struct [[nodiscard]] DockerOutcome {
  bool ok = false;
  std::string error;
  std::string output;  // standard output and error together, where captured
};

// The run error's text of a finished or failed run; empty when it ended with status 0.
std::string RunErrorText(const ProcessResult& run);

// "docker info" with nothing attached: whether a local daemon answers.
bool DockerDaemonReachable();

// "docker login -u USER --password-stdin SERVER" with the password written to its standard
// input, so it never appears on a command line; output and error captured together.
DockerOutcome DockerLogin(const std::string& user, const std::string& password, const std::string& server);

// The connection options alone, each value as a separate argument, output discarded.
DockerOutcome DockerCheck(const DockerTarget& target);

// The five connection options of the pass-through, each value joined with "=":
// certDir's ca.pem, cert.pem and key.pem, and hostPort.
std::vector<std::string> DockerConnectionOptions(const std::string& certDir, const std::string& hostPort);

// The Docker command of the pass-through from the plug-in's arguments ("qc", the command word,
// the user's words): "run" with a first further word other than "-it" starts detached
// ("run", "-d", ...); everything else passes unchanged.
std::vector<std::string> DockerCommandArgs(const std::vector<std::string>& args);

// Runs "docker" with `arguments`: standard input shared, standard output and error both onto
// the plug-in's standard output.
ProcessResult RunDockerPassThrough(const std::vector<std::string>& arguments);

}  // namespace qc
