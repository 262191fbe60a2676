// POSIX: OpenSSL finds the system's roots itself.
#include "transport/system_roots.h"

namespace qc {

long SystemRootsSslOptions() { return 0; }

}  // namespace qc
