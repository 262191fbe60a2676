// The part of OpenSSL (libcrypto and libssl) that checks the stored client key pair and hands
// it, decoded, to a connection's TLS context. Loaded on first use like libcurl
// (transport/curl_library.h): it is needed only by commands that talk to the service, and
// loading it at start-up costs every command, the metadata answer included.
#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <ctime>

#include "support/error.h"
#include "transport/https_functions.h"

namespace qc {

struct CryptoLibrary {
  QC_LIBCRYPTO_FUNCTIONS(QC_HTTPS_TABLE_MEMBER)
  QC_LIBSSL_FUNCTIONS(QC_HTTPS_TABLE_MEMBER)
};

// Loaded once per process, safe to call from several threads; the error says what could
// not be loaded.
Result<const CryptoLibrary*> LoadCryptoLibrary();

// The library, for code that runs only once LoadCryptoLibrary has succeeded.
inline const CryptoLibrary& LoadedCryptoLibrary() { return *LoadCryptoLibrary().value; }

}  // namespace qc
