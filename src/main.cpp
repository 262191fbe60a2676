// The program's entry: process-wide start-up values, then Start with one MultiCmd.
#include "core/multi_cmd.h"
#include "core/startup.h"

int main(int argc, char** argv) {
  qc::InitProcess();
  qc::MultiCmd cmd;
  return qc::Start(cmd, argc, argv);
}
