// The plug-in: its metadata from the command table, and Run, which takes one command line
// through the start-up checks to its handler and turns any command failure into what the user
// sees and the exit status.
#pragma once

#include <string>
#include <vector>

#include "plugin/plugin.h"
#include "terminal/trace.h"
#include "terminal/ui.h"

namespace qc {

class QcPlugin : public Plugin {
 public:
  QcPlugin(UI& ui, Printer& trace) : ui_(ui), trace_(trace) {}

  PluginMetadata GetMetadata() const override;
  int Run(PluginContext& context, const std::vector<std::string>& args) override;

 private:
  UI& ui_;
  Printer& trace_;
};

}  // namespace qc
