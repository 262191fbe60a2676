// The program's entry: process-wide start-up values, then Start with the plug-in.
#include "app/qc_plugin.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  qc::InitProcess();
  qc::QcPlugin plugin(qc::StdUI(), qc::Logger());
  return qc::Start(plugin, argc, argv);
}
