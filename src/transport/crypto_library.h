// The part of OpenSSL (libcrypto and libssl) that checks the stored client key pair and hands
// it, decoded, to a connection's TLS context. Loaded on first use like libcurl
// (transport/curl_library.h): it is needed only by commands that talk to the service, and
// loading it at start-up costs every command, the metadata answer included.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <ctime>

#include "support/error.h"

namespace qc {

struct CryptoLibrary {
  BIO* (*BIO_new_mem_buf)(const void* buf, int len);
  int (*BIO_free)(BIO* bio);
  X509* (*PEM_read_bio_X509)(BIO* bio, X509** out, pem_password_cb* cb, void* u);
  void (*X509_free)(X509* cert);
  EVP_PKEY* (*PEM_read_bio_PrivateKey)(BIO* bio, EVP_PKEY** out, pem_password_cb* cb, void* u);
  void (*EVP_PKEY_free)(EVP_PKEY* key);
  int (*X509_check_private_key)(const X509* cert, const EVP_PKEY* key);
  int (*X509_check_purpose)(X509* cert, int id, int ca);
  void (*ERR_clear_error)();
  int (*X509_STORE_add_cert)(X509_STORE* store, X509* cert);
  // Checking that a certificate chains to a CA.
  X509_STORE* (*X509_STORE_new)();
  void (*X509_STORE_free)(X509_STORE* store);
  int (*X509_STORE_set_flags)(X509_STORE* store, unsigned long flags);
  X509_STORE_CTX* (*X509_STORE_CTX_new)();
  void (*X509_STORE_CTX_free)(X509_STORE_CTX* ctx);
  int (*X509_STORE_CTX_init)(X509_STORE_CTX* ctx, X509_STORE* store, X509* target, STACK_OF(X509) * untrusted);
  int (*X509_verify_cert)(X509_STORE_CTX* ctx);
  int (*X509_STORE_CTX_get_error)(const X509_STORE_CTX* ctx);
  const char* (*X509_verify_cert_error_string)(long error);
  // A certificate's validity dates.
  const ASN1_TIME* (*X509_get0_notBefore)(const X509* cert);
  const ASN1_TIME* (*X509_get0_notAfter)(const X509* cert);
  int (*X509_cmp_time)(const ASN1_TIME* time, time_t* compared);
  int (*ASN1_TIME_to_tm)(const ASN1_TIME* time, struct tm* out);
  // libssl
  X509_STORE* (*SSL_CTX_get_cert_store)(const SSL_CTX* ctx);
  int (*SSL_CTX_use_certificate)(SSL_CTX* ctx, X509* cert);
  int (*SSL_CTX_use_PrivateKey)(SSL_CTX* ctx, EVP_PKEY* key);
};

// Loaded once per process, safe to call from several threads; the error says what could
// not be loaded.
Result<const CryptoLibrary*> LoadCryptoLibrary();

// The library, for code that runs only once LoadCryptoLibrary has succeeded.
inline const CryptoLibrary& LoadedCryptoLibrary() { return *LoadCryptoLibrary().value; }

}  // namespace qc
