#include "support/process_setup.h"

namespace qc {

// Windows has no file-size limit signal: a write beyond a limit already fails with an error.
void IgnoreFileSizeLimitSignal() {}

}  // namespace qc
