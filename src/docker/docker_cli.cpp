/*
 * Runs the docker program as a child process and reports how it ended. The login and the final
 * check pass their result through outcomeOf, which rests on RunErrorText; the daemon check needs
 * only a yes or no. For the pass-through, two functions merely build argument lists, and
 * RunDockerPassThrough runs the list it is given and returns the raw result.
 */
#include "docker/docker_cli.h"

#include "support/text_forms.h"

namespace qc {
namespace {

constexpr const char* kDocker = "docker";

// Success is derived from the error text alone, so RunErrorText must return empty text for status
// 0 and for nothing else.
DockerOutcome outcomeOf(const ProcessResult& run) {
  DockerOutcome outcome;
  outcome.error = RunErrorText(run);
  outcome.ok = outcome.error.empty();
  outcome.output = run.output;
  return outcome;
}

}  // namespace

// The start is checked before the status, which means nothing for a program that never ran. The
// fallback text keeps such a failure from looking like success.
std::string RunErrorText(const ProcessResult& run) {
  if (!run.started) return run.startError.empty() ? "the program could not be started" : run.startError;
  if (run.exitStatus == 0) return "";
  return Textf("exit status %d", {run.exitStatus});
}

bool DockerDaemonReachable() {
  ProcessOptions options;
  options.in = options.out = options.err = StreamMode::Discard;
  ProcessResult run = RunProcess({kDocker, "info"}, options);
  return run.started && run.exitStatus == 0;
}

DockerOutcome DockerLogin(const std::string& user, const std::string& password, const std::string& server) {
  ProcessOptions options;
  options.in = StreamMode::Capture;
  options.input = password;
  options.out = options.err = StreamMode::Capture;
  return outcomeOf(RunProcess({kDocker, "login", "-u", user, "--password-stdin", server}, options));
}

DockerOutcome DockerCheck(const DockerTarget& t) {
  ProcessOptions options;
  options.in = options.out = options.err = StreamMode::Discard;
  return outcomeOf(RunProcess({kDocker, "--tlsverify", "--tlscacert", t.caPath, "--tlscert", t.certPath, "--tlskey",
                               t.keyPath, "-H", t.host + ":" + t.port},
                              options));
}

std::vector<std::string> DockerConnectionOptions(const std::string& certDir, const std::string& hostPort) {
  return {"--tlsverify", "--tlscacert=" + certDir + "/ca.pem", "--tlscert=" + certDir + "/cert.pem",
          "--tlskey=" + certDir + "/key.pem", "-H=" + hostPort};
}

// Drops the leading "qc": {"qc", "run", "img"} becomes {"run", "-d", "img"}. With no command word
// the result is empty.
std::vector<std::string> DockerCommandArgs(const std::vector<std::string>& args) {
  if (args.size() < 2) return {};
  std::vector<std::string> command(args.begin() + 1, args.end());
  // The size test lets a bare "run" through unchanged and guards command[1]. Only the word
  // directly after "run" is examined.
  if (command[0] == "run" && command.size() > 1 && command[1] != "-it") command.insert(command.begin() + 1, "-d");
  return command;
}

ProcessResult RunDockerPassThrough(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{kDocker};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.in = options.out = StreamMode::Inherit;
  options.err = StreamMode::ToStdout;
  return RunProcess(argv, options);
}

}  // namespace qc
