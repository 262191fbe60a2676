// POSIX: OpenSSL finds the system's roots itself.
#include "support/system_roots.h"

namespace qc {

long SystemRootsSslOptions() { return 0; }

}  // namespace qc
