// libcurl, loaded on the first HTTPS exchange. Only the calls the HTTP client makes are
// resolved (transport/https_functions.h); the types and constants still come from libcurl's header. Every transfer is
// driven through a multi handle, which keeps the transfer's connection for the next one. The loaded library must be at
// least the oldest release that has every option and call the client uses (the hold-back of a request until the checks
// pass among them): an older one is refused when it is loaded, before any connection is made.
#pragma once

#include <curl/curl.h>

#include "support/error.h"
#include "transport/https_functions.h"

namespace qc {

struct CurlLibrary {
  QC_LIBCURL_VERSION_FUNCTION(QC_HTTPS_TABLE_MEMBER)
  QC_LIBCURL_FUNCTIONS(QC_HTTPS_TABLE_MEMBER)
};

// The oldest libcurl the client works with: "7.85.0" (CURLOPT_PROTOCOLS_STR; the connection
// callback CURLOPT_PREREQFUNCTION came in 7.80.0, certificates from memory in 7.77.0).
const char* OldestCurlVersion();

// Whether the release `versionNum` (libcurl's 0xXXYYZZ form) is new enough; `versionText` is
// what the library calls itself. The error names both versions.
MaybeError CheckCurlVersion(unsigned versionNum, const char* versionText);

// The library with curl_global_init already called; loaded once per process, safe to call
// from several threads. The error says what could not be loaded.
Result<const CurlLibrary*> LoadCurlLibrary();

}  // namespace qc
