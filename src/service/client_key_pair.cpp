#include "service/client_key_pair.h"

#include <memory>

#include "config/file_io.h"
#include "support/crypto_library.h"
#include "support/text_forms.h"

namespace qc {
namespace {

// libcrypto, loaded on first use; the public functions below load it before anything else.
const CryptoLibrary& crypto() { return *LoadCryptoLibrary().value; }

struct BioFree {
  void operator()(BIO* b) const { crypto().BIO_free(b); }
};

std::shared_ptr<X509> ownedCertificate(X509* cert) {
  return std::shared_ptr<X509>(cert, [](X509* x) { crypto().X509_free(x); });
}
std::shared_ptr<EVP_PKEY> ownedKey(EVP_PKEY* key) {
  return std::shared_ptr<EVP_PKEY>(key, [](EVP_PKEY* k) { crypto().EVP_PKEY_free(k); });
}

// Stored keys are never protected by a pass phrase; refusing one keeps OpenSSL from asking
// on the terminal.
int noPassPhrase(char*, int, int, void*) { return -1; }

std::unique_ptr<BIO, BioFree> memoryBio(const std::string& pem) {
  return std::unique_ptr<BIO, BioFree>(crypto().BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

std::shared_ptr<X509> firstCertificate(const std::string& pem) {
  auto bio = memoryBio(pem);
  X509* read = bio ? crypto().PEM_read_bio_X509(bio.get(), nullptr, noPassPhrase, nullptr) : nullptr;
  // The certificate's extensions are decoded into its cache now, on this thread: connections
  // on several threads share the certificate and then only read it.
  if (read) crypto().X509_check_purpose(read, -1, 0);
  std::shared_ptr<X509> cert = read ? ownedCertificate(read) : nullptr;
  crypto().ERR_clear_error();
  return cert;
}

std::shared_ptr<EVP_PKEY> privateKey(const std::string& pem) {
  auto bio = memoryBio(pem);
  EVP_PKEY* read = bio ? crypto().PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassPhrase, nullptr) : nullptr;
  std::shared_ptr<EVP_PKEY> key = read ? ownedKey(read) : nullptr;
  crypto().ERR_clear_error();
  return key;
}

}  // namespace

Result<ClientKeyPair> LoadClientKeyPair(const std::string& certDir) {
  Result<ClientKeyPair> result;
  if (Result<const CryptoLibrary*> library = LoadCryptoLibrary(); !library.ok()) {
    result.error = library.error;
    return result;
  }
  const std::string certPath = certDir + "/cert.pem", keyPath = certDir + "/key.pem";
  Result<std::string> cert = ReadWholeFile(certPath);
  if (!cert.ok()) {
    result.error = cert.error;
    return result;
  }
  Result<std::string> key = ReadWholeFile(keyPath);
  if (!key.ok()) {
    result.error = key.error;
    return result;
  }
  auto x509 = firstCertificate(cert.value);
  if (!x509) {
    result.error = Error(Textf("%s: no PEM certificate found", {certPath}));
    return result;
  }
  auto pkey = privateKey(key.value);
  if (!pkey) {
    result.error = Error(Textf("%s: no unencrypted PEM private key found", {keyPath}));
    return result;
  }
  const bool matches = crypto().X509_check_private_key(x509.get(), pkey.get()) == 1;
  crypto().ERR_clear_error();
  if (!matches) {
    result.error = Error(Textf("the private key in %s does not match the certificate in %s", {keyPath, certPath}));
    return result;
  }
  result.value = ClientKeyPair{std::move(cert.value), std::move(key.value), std::move(x509), std::move(pkey)};
  return result;
}

Result<ServiceCa> LoadServiceCa(const std::string& certDir) {
  Result<ServiceCa> result;
  const std::string path = certDir + "/ca.pem";
  Result<std::string> pem = ReadWholeFile(path);
  if (!pem.ok()) {
    result.error = pem.error;
    return result;
  }
  if (Result<const CryptoLibrary*> library = LoadCryptoLibrary(); !library.ok()) {
    result.error = library.error;
    return result;
  }
  std::shared_ptr<X509> cert = firstCertificate(pem.value);
  if (!cert) {
    result.error = Error(Textf("%s: no PEM certificate found", {path}));
    return result;
  }
  result.value = ServiceCa{std::move(pem.value), std::move(cert)};
  return result;
}

HttpRequest ServiceConnection(ClientKeyPair pair, ServiceCa ca) {
  HttpRequest request;
  request.setUpTls = [cert = pair.cert, key = pair.key, trusted = ca.cert](void* tlsContext) {
    const CryptoLibrary& ssl = crypto();
    auto* ctx = static_cast<SSL_CTX*>(tlsContext);
    // Each call takes its own reference to what it is given.
    const bool ok = ssl.X509_STORE_add_cert(ssl.SSL_CTX_get_cert_store(ctx), trusted.get()) == 1 &&
                    ssl.SSL_CTX_use_certificate(ctx, cert.get()) == 1 &&
                    ssl.SSL_CTX_use_PrivateKey(ctx, key.get()) == 1;
    ssl.ERR_clear_error();
    return ok;
  };
  request.clientCertPem = std::move(pair.certPem);
  request.clientKeyPem = std::move(pair.keyPem);
  request.caPem = std::move(ca.pem);
  request.useEnvProxy = false;
  return request;
}

}  // namespace qc
