// Every libcurl and OpenSSL function the HTTPS client and the key pair check call, one list per
// library file. Each entry is X(member, function): the member of the loaded table (CurlLibrary,
// CryptoLibrary), typed after the library's own declaration, and the function's name. The
// tables, the loaders' look-ups and the Windows build's table of linked-in functions are all
// made from these lists: a new call is one line here.
#pragma once

// Found first: a release too old is refused before any other function is looked for.
#define QC_LIBCURL_VERSION_FUNCTION(X) X(version_info, curl_version_info)

#define QC_LIBCURL_FUNCTIONS(X)                    \
  X(global_init, curl_global_init)                 \
  X(easy_init, curl_easy_init)                     \
  X(easy_setopt, curl_easy_setopt)                 \
  X(easy_perform, curl_easy_perform)               \
  X(easy_cleanup, curl_easy_cleanup)               \
  X(easy_strerror, curl_easy_strerror)             \
  X(slist_append, curl_slist_append)               \
  X(slist_free_all, curl_slist_free_all)           \
  X(easy_getinfo, curl_easy_getinfo)               \
  X(multi_init, curl_multi_init)                   \
  X(multi_setopt, curl_multi_setopt)               \
  X(multi_add_handle, curl_multi_add_handle)       \
  X(multi_remove_handle, curl_multi_remove_handle) \
  X(multi_perform, curl_multi_perform)             \
  X(multi_poll, curl_multi_poll)                   \
  X(multi_wakeup, curl_multi_wakeup)               \
  X(multi_info_read, curl_multi_info_read)         \
  X(multi_cleanup, curl_multi_cleanup)

// Decoding PEM, checking a key pair and a certificate's chain and dates.
#define QC_LIBCRYPTO_FUNCTIONS(X)                                 \
  X(BIO_new_mem_buf, BIO_new_mem_buf)                             \
  X(BIO_free, BIO_free)                                           \
  X(PEM_read_bio_X509, PEM_read_bio_X509)                         \
  X(X509_free, X509_free)                                         \
  X(PEM_read_bio_PrivateKey, PEM_read_bio_PrivateKey)             \
  X(EVP_PKEY_free, EVP_PKEY_free)                                 \
  X(X509_check_private_key, X509_check_private_key)               \
  X(X509_check_purpose, X509_check_purpose)                       \
  X(ERR_clear_error, ERR_clear_error)                             \
  X(X509_STORE_add_cert, X509_STORE_add_cert)                     \
  X(X509_STORE_new, X509_STORE_new)                               \
  X(X509_STORE_free, X509_STORE_free)                             \
  X(X509_STORE_set_flags, X509_STORE_set_flags)                   \
  X(X509_STORE_CTX_new, X509_STORE_CTX_new)                       \
  X(X509_STORE_CTX_free, X509_STORE_CTX_free)                     \
  X(X509_STORE_CTX_init, X509_STORE_CTX_init)                     \
  X(X509_verify_cert, X509_verify_cert)                           \
  X(X509_STORE_CTX_get_error, X509_STORE_CTX_get_error)           \
  X(X509_verify_cert_error_string, X509_verify_cert_error_string) \
  X(X509_get0_notBefore, X509_get0_notBefore)                     \
  X(X509_get0_notAfter, X509_get0_notAfter)                       \
  X(X509_cmp_time, X509_cmp_time)                                 \
  X(ASN1_TIME_to_tm, ASN1_TIME_to_tm)

// Handing a decoded identity and CA to a connection's TLS context.
#define QC_LIBSSL_FUNCTIONS(X)                        \
  X(SSL_CTX_get_cert_store, SSL_CTX_get_cert_store)   \
  X(SSL_CTX_use_certificate, SSL_CTX_use_certificate) \
  X(SSL_CTX_use_PrivateKey, SSL_CTX_use_PrivateKey)

// A member of a loaded table, typed after the library's declaration of the function.
#define QC_HTTPS_TABLE_MEMBER(member, function) decltype(&::function) member;
