// Process-wide values set once before any command runs: terminal and colours, the trace
// logger, the help text and the debug value.
#pragma once

namespace qc {

void InitProcess();

}  // namespace qc
