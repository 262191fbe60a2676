#include "service/pem.h"

#include "transport/crypto_library.h"

namespace qc {
namespace {

struct BioFree {
  void operator()(BIO* b) const { LoadedCryptoLibrary().BIO_free(b); }
};

std::shared_ptr<X509> ownedCertificate(X509* cert) {
  return std::shared_ptr<X509>(cert, [](X509* x) { LoadedCryptoLibrary().X509_free(x); });
}

// Stored keys are never protected by a pass phrase; refusing one keeps OpenSSL from asking
// on the terminal.
int noPassPhrase(char*, int, int, void*) { return -1; }

std::unique_ptr<BIO, BioFree> memoryBio(const std::string& pem) {
  const CryptoLibrary& crypto = LoadedCryptoLibrary();
  return std::unique_ptr<BIO, BioFree>(crypto.BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

}  // namespace

std::shared_ptr<X509> DecodeCertificate(const std::string& pem) {
  const CryptoLibrary& crypto = LoadedCryptoLibrary();
  auto bio = memoryBio(pem);
  X509* read = bio ? crypto.PEM_read_bio_X509(bio.get(), nullptr, noPassPhrase, nullptr) : nullptr;
  // The certificate's extensions are decoded into its cache now, on this thread: connections
  // on several threads share the certificate and then only read it.
  if (read) crypto.X509_check_purpose(read, -1, 0);
  std::shared_ptr<X509> cert = read ? ownedCertificate(read) : nullptr;
  crypto.ERR_clear_error();
  return cert;
}

std::vector<std::shared_ptr<X509>> DecodeCertificates(const std::string& pem) {
  const CryptoLibrary& crypto = LoadedCryptoLibrary();
  std::vector<std::shared_ptr<X509>> certs;
  auto bio = memoryBio(pem);
  while (bio) {
    X509* read = crypto.PEM_read_bio_X509(bio.get(), nullptr, noPassPhrase, nullptr);
    if (!read) break;
    certs.push_back(ownedCertificate(read));
  }
  crypto.ERR_clear_error();
  return certs;
}

std::shared_ptr<EVP_PKEY> DecodePrivateKey(const std::string& pem) {
  const CryptoLibrary& crypto = LoadedCryptoLibrary();
  auto bio = memoryBio(pem);
  EVP_PKEY* read = bio ? crypto.PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassPhrase, nullptr) : nullptr;
  std::shared_ptr<EVP_PKEY> key =
      read ? std::shared_ptr<EVP_PKEY>(read, [](EVP_PKEY* k) { LoadedCryptoLibrary().EVP_PKEY_free(k); }) : nullptr;
  crypto.ERR_clear_error();
  return key;
}

bool KeyMatchesCertificate(const std::shared_ptr<X509>& cert, const std::shared_ptr<EVP_PKEY>& key) {
  const CryptoLibrary& crypto = LoadedCryptoLibrary();
  const bool matches = crypto.X509_check_private_key(cert.get(), key.get()) == 1;
  crypto.ERR_clear_error();
  return matches;
}

}  // namespace qc
