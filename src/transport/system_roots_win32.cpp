// Windows: libcurl adds the roots of the Windows certificate store to OpenSSL's, which has
// none of its own there.
#include "transport/system_roots.h"

#include <curl/curl.h>

namespace qc {

long SystemRootsSslOptions() { return CURLSSLOPT_NATIVE_CA; }

}  // namespace qc
