#include "transport/crypto_library.h"

#include <mutex>

#include "transport/shared_library.h"

namespace qc {
namespace {

// The sonames of OpenSSL 3, which the build compiles against.
constexpr const char* kLibcrypto = "libcrypto.so.3";
constexpr const char* kLibssl = "libssl.so.3";

Result<const CryptoLibrary*> loadCrypto() {
  static CryptoLibrary crypto;
  Result<const CryptoLibrary*> result;
  Result<SharedLibraryHandle> library = OpenSharedLibrary(kLibcrypto);
  if (!library.ok()) {
    result.error = library.error;
    return result;
  }
  Result<SharedLibraryHandle> tls = OpenSharedLibrary(kLibssl);
  if (!tls.ok()) {
    result.error = tls.error;
    return result;
  }
  SharedLibraryHandle h = library.value, ssl = tls.value;
  if (MaybeError e =
          FirstError({FindSharedFunction(h, "BIO_new_mem_buf", crypto.BIO_new_mem_buf),
                      FindSharedFunction(h, "BIO_free", crypto.BIO_free),
                      FindSharedFunction(h, "PEM_read_bio_X509", crypto.PEM_read_bio_X509),
                      FindSharedFunction(h, "X509_free", crypto.X509_free),
                      FindSharedFunction(h, "PEM_read_bio_PrivateKey", crypto.PEM_read_bio_PrivateKey),
                      FindSharedFunction(h, "EVP_PKEY_free", crypto.EVP_PKEY_free),
                      FindSharedFunction(h, "X509_check_private_key", crypto.X509_check_private_key),
                      FindSharedFunction(h, "X509_check_purpose", crypto.X509_check_purpose),
                      FindSharedFunction(h, "ERR_clear_error", crypto.ERR_clear_error),
                      FindSharedFunction(h, "X509_STORE_add_cert", crypto.X509_STORE_add_cert),
                      FindSharedFunction(h, "X509_STORE_new", crypto.X509_STORE_new),
                      FindSharedFunction(h, "X509_STORE_free", crypto.X509_STORE_free),
                      FindSharedFunction(h, "X509_STORE_set_flags", crypto.X509_STORE_set_flags),
                      FindSharedFunction(h, "X509_STORE_CTX_new", crypto.X509_STORE_CTX_new),
                      FindSharedFunction(h, "X509_STORE_CTX_free", crypto.X509_STORE_CTX_free),
                      FindSharedFunction(h, "X509_STORE_CTX_init", crypto.X509_STORE_CTX_init),
                      FindSharedFunction(h, "X509_verify_cert", crypto.X509_verify_cert),
                      FindSharedFunction(h, "X509_STORE_CTX_get_error", crypto.X509_STORE_CTX_get_error),
                      FindSharedFunction(h, "X509_verify_cert_error_string", crypto.X509_verify_cert_error_string),
                      FindSharedFunction(h, "X509_get0_notBefore", crypto.X509_get0_notBefore),
                      FindSharedFunction(h, "X509_get0_notAfter", crypto.X509_get0_notAfter),
                      FindSharedFunction(h, "X509_cmp_time", crypto.X509_cmp_time),
                      FindSharedFunction(h, "ASN1_TIME_to_tm", crypto.ASN1_TIME_to_tm),
                      FindSharedFunction(ssl, "SSL_CTX_get_cert_store", crypto.SSL_CTX_get_cert_store),
                      FindSharedFunction(ssl, "SSL_CTX_use_certificate", crypto.SSL_CTX_use_certificate),
                      FindSharedFunction(ssl, "SSL_CTX_use_PrivateKey", crypto.SSL_CTX_use_PrivateKey)})) {
    result.error = e;
    return result;
  }
  result.value = &crypto;
  return result;
}

}  // namespace

Result<const CryptoLibrary*> LoadCryptoLibrary() {
  static std::once_flag once;
  static Result<const CryptoLibrary*> loaded;
  std::call_once(once, [] { loaded = loadCrypto(); });
  return loaded;
}

}  // namespace qc
