// The connection agent: a process of the user's, started by a command in the background, that
// holds mutual-TLS connections to one service with one client certificate set and forwards the
// requests of later commands over them. It ends after its idle duration without a request,
// when its socket or directory is removed, when the home it was started for is gone, and when
// the certificate set it was started with is replaced.
#pragma once

#include <string>
#include <vector>

namespace qc {

// The argument that starts the executable as the agent: never passed by the host CLI, and
// checked before the command table is looked at.
inline constexpr const char* kAgentArgument = "--qel-containers-connection-agent";

// The agent's command line after the executable: kAgentArgument, the socket path, the
// certificate directory, the service's origin ("https://host:port"), the idle duration in
// milliseconds and the home directory.
std::vector<std::string> AgentArguments(const std::string& socketPath, const std::string& certDir,
                                        const std::string& origin, long long idleMilliseconds, const std::string& home);

// Runs the agent with the program's arguments (argv[1] is kAgentArgument); returns the exit
// status. Writes nothing anywhere.
int RunAgent(int argc, char** argv);

}  // namespace qc
