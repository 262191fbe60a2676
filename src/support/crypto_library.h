// The part of OpenSSL's libcrypto that checks the stored client key pair, loaded on first use
// like libcurl (support/curl_library.h): it is needed only by commands that talk to the
// service, and loading it at start-up costs every command, the metadata answer included.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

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
  void (*ERR_clear_error)();
};

// Loaded once per process, safe to call from several threads; the error says what could
// not be loaded.
Result<const CryptoLibrary*> LoadCryptoLibrary();

}  // namespace qc
