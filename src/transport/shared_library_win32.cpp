// The Windows build links OpenSSL and libcurl in statically (scripts/build-windows builds
// them), so there is no library file to load: the libraries the program asks for by name are
// the linked-in ones, and their functions are found in the table below.
#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <string_view>

#include "transport/shared_library.h"

namespace qc {
namespace {

struct LinkedFunction {
  std::string_view library;  // the name the program loads it by, without its version suffix
  std::string_view name;
  void* address;
};

template <class Fn>
void* address(Fn* fn) {
  return reinterpret_cast<void*>(fn);
}

const LinkedFunction kLinked[] = {
    {"libcurl", "curl_version_info", address(&curl_version_info)},
    {"libcurl", "curl_global_init", address(&curl_global_init)},
    {"libcurl", "curl_easy_init", address(&curl_easy_init)},
    {"libcurl", "curl_easy_setopt", address(&curl_easy_setopt)},
    {"libcurl", "curl_easy_perform", address(&curl_easy_perform)},
    {"libcurl", "curl_easy_cleanup", address(&curl_easy_cleanup)},
    {"libcurl", "curl_easy_strerror", address(&curl_easy_strerror)},
    {"libcurl", "curl_slist_append", address(&curl_slist_append)},
    {"libcurl", "curl_slist_free_all", address(&curl_slist_free_all)},
    {"libcurl", "curl_easy_getinfo", address(&curl_easy_getinfo)},
    {"libcurl", "curl_multi_init", address(&curl_multi_init)},
    {"libcurl", "curl_multi_setopt", address(&curl_multi_setopt)},
    {"libcurl", "curl_multi_add_handle", address(&curl_multi_add_handle)},
    {"libcurl", "curl_multi_remove_handle", address(&curl_multi_remove_handle)},
    {"libcurl", "curl_multi_perform", address(&curl_multi_perform)},
    {"libcurl", "curl_multi_poll", address(&curl_multi_poll)},
    {"libcurl", "curl_multi_wakeup", address(&curl_multi_wakeup)},
    {"libcurl", "curl_multi_info_read", address(&curl_multi_info_read)},
    {"libcurl", "curl_multi_cleanup", address(&curl_multi_cleanup)},
    {"libcrypto", "BIO_new_mem_buf", address(&BIO_new_mem_buf)},
    {"libcrypto", "BIO_free", address(&BIO_free)},
    {"libcrypto", "PEM_read_bio_X509", address(&PEM_read_bio_X509)},
    {"libcrypto", "X509_free", address(&X509_free)},
    {"libcrypto", "PEM_read_bio_PrivateKey", address(&PEM_read_bio_PrivateKey)},
    {"libcrypto", "EVP_PKEY_free", address(&EVP_PKEY_free)},
    {"libcrypto", "X509_check_private_key", address(&X509_check_private_key)},
    {"libcrypto", "X509_check_purpose", address(&X509_check_purpose)},
    {"libcrypto", "ERR_clear_error", address(&ERR_clear_error)},
    {"libcrypto", "X509_STORE_add_cert", address(&X509_STORE_add_cert)},
    {"libcrypto", "X509_STORE_new", address(&X509_STORE_new)},
    {"libcrypto", "X509_STORE_free", address(&X509_STORE_free)},
    {"libcrypto", "X509_STORE_set_flags", address(&X509_STORE_set_flags)},
    {"libcrypto", "X509_STORE_CTX_new", address(&X509_STORE_CTX_new)},
    {"libcrypto", "X509_STORE_CTX_free", address(&X509_STORE_CTX_free)},
    {"libcrypto", "X509_STORE_CTX_init", address(&X509_STORE_CTX_init)},
    {"libcrypto", "X509_verify_cert", address(&X509_verify_cert)},
    {"libcrypto", "X509_STORE_CTX_get_error", address(&X509_STORE_CTX_get_error)},
    {"libcrypto", "X509_verify_cert_error_string", address(&X509_verify_cert_error_string)},
    {"libcrypto", "X509_get0_notBefore", address(&X509_get0_notBefore)},
    {"libcrypto", "X509_get0_notAfter", address(&X509_get0_notAfter)},
    {"libcrypto", "X509_cmp_time", address(&X509_cmp_time)},
    {"libcrypto", "ASN1_TIME_to_tm", address(&ASN1_TIME_to_tm)},
    {"libssl", "SSL_CTX_get_cert_store", address(&SSL_CTX_get_cert_store)},
    {"libssl", "SSL_CTX_use_certificate", address(&SSL_CTX_use_certificate)},
    {"libssl", "SSL_CTX_use_PrivateKey", address(&SSL_CTX_use_PrivateKey)},
};

// "libcurl.so.4" and "libcurl" name the same library: the part before the first ".".
std::string_view libraryStem(std::string_view name) { return name.substr(0, name.find('.')); }

}  // namespace

Result<SharedLibraryHandle> OpenSharedLibrary(const std::string& name) {
  Result<SharedLibraryHandle> result;
  for (const LinkedFunction& fn : kLinked) {
    if (fn.library == libraryStem(name)) {
      result.value = const_cast<std::string_view*>(&fn.library);
      return result;
    }
  }
  result.error = Error("cannot load " + name + ": not linked into this program", "load");
  return result;
}

Result<void*> FindSharedSymbol(SharedLibraryHandle library, const std::string& symbol) {
  Result<void*> result;
  const auto* wanted = static_cast<const std::string_view*>(library);
  for (const LinkedFunction& fn : kLinked) {
    if (wanted && fn.library == *wanted && fn.name == symbol) {
      result.value = fn.address;
      return result;
    }
  }
  result.error = Error("cannot find " + symbol + ": no such symbol", "load");
  return result;
}

}  // namespace qc
