// The program's entry: the connection agent, or process-wide start-up values, then Start with
// the plug-in.
#include <string_view>

#include "agent/agent_server.h"
#include "app/qc_plugin.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  // The connection agent, started by a command in the background: never a command of the host.
  if (argc >= 2 && std::string_view(argv[1]) == qc::kAgentArgument) return qc::RunAgent(argc, argv);
  qc::InitProcess();
  qc::QcPlugin plugin(qc::StdUI(), qc::Logger());
  return qc::Start(plugin, argc, argv);
}
