#include "service/cert_check.h"

#include <memory>
#include <vector>

#include "service/pem.h"
#include "transport/crypto_library.h"
#include "support/text_forms.h"

namespace qc {
namespace {

// The verifier's text when `cert` does not chain to one of `cas`; nothing when it does.
MaybeError chainError(const CryptoLibrary& ssl, const std::vector<std::shared_ptr<X509>>& cas,
                      const std::shared_ptr<X509>& cert) {
  std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> store(ssl.X509_STORE_new(), ssl.X509_STORE_free);
  std::unique_ptr<X509_STORE_CTX, void (*)(X509_STORE_CTX*)> ctx(ssl.X509_STORE_CTX_new(), ssl.X509_STORE_CTX_free);
  if (!store || !ctx) return Error("out of memory");
  for (const auto& ca : cas) ssl.X509_STORE_add_cert(store.get(), ca.get());
  ssl.X509_STORE_set_flags(store.get(), X509_V_FLAG_NO_CHECK_TIME | X509_V_FLAG_PARTIAL_CHAIN);
  MaybeError failure;
  if (ssl.X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr) != 1) {
    failure = Error("the verifier could not be set up");
  } else if (ssl.X509_verify_cert(ctx.get()) != 1) {
    failure = Error(ssl.X509_verify_cert_error_string(ssl.X509_STORE_CTX_get_error(ctx.get())));
  }
  ssl.ERR_clear_error();
  return failure;
}

}  // namespace

MaybeError CheckClientCertSet(const std::string& caPem, const std::string& certPem, const std::string& keyPem) {
  Result<const CryptoLibrary*> library = LoadCryptoLibrary();
  if (!library.ok()) return library.error;
  const std::vector<std::shared_ptr<X509>> cas = DecodeCertificates(caPem);
  if (cas.empty()) return Error("the CA certificate (ca_cert) is not a PEM certificate");
  const std::shared_ptr<X509> cert = DecodeCertificate(certPem);
  if (!cert) return Error("the client certificate (user_cert) is not a PEM certificate");
  const std::shared_ptr<EVP_PKEY> key = DecodePrivateKey(keyPem);
  if (!key) return Error("the private key (user_key) is not an unencrypted PEM private key");
  if (!KeyMatchesCertificate(cert, key)) {
    return Error("the private key (user_key) does not belong to the client certificate (user_cert)");
  }
  if (MaybeError chain = chainError(*library.value, cas, cert)) {
    return Error(Textf("the client certificate (user_cert) is not signed by the CA certificate (ca_cert): %s",
                       {chain->message}));
  }
  return std::nullopt;
}

}  // namespace qc
