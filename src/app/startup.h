// Process-wide values set once before any command runs: the file-size signal, the standard
// streams' line ends, terminal and colours, the trace logger.
#pragma once

namespace qc {

void InitProcess();

}  // namespace qc
