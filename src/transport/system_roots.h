// How libcurl is told to trust the system's roots for a request that has no CA of its own.
#pragma once

namespace qc {

// The CURLOPT_SSL_OPTIONS bits for such a request when the environment names no CA file or
// directory (SSL_CERT_FILE/SSL_CERT_DIR, which replace the system's roots), 0 for none.
// POSIX: none, OpenSSL reads the system's bundle. Windows: the roots of the Windows
// certificate store (CURLSSLOPT_NATIVE_CA), since OpenSSL has no store there. One definition
// per platform (system_roots_posix.cpp and system_roots_win32.cpp).
long SystemRootsSslOptions();

}  // namespace qc
