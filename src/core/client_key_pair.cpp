/*
 * Reads PEM files from a certificate directory and parses them with libcrypto before handing their
 * text back. The parsed objects serve only the checks and are freed on return, so callers get the
 * PEM text as it was read. Both public functions make sure libcrypto has loaded before they reach
 * a helper, because the helpers and deleters use it without checking.
 */
#include "core/client_key_pair.h"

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
struct X509Free {
  void operator()(X509* x) const { crypto().X509_free(x); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { crypto().EVP_PKEY_free(k); }
};

// Stored keys are never protected by a pass phrase; refusing one keeps OpenSSL from asking
// on the terminal.
int noPassPhrase(char*, int, int, void*) { return -1; }

// The BIO reads straight from `pem` without copying it, so the string must outlive the BIO and
// stay unchanged meanwhile.
std::unique_ptr<BIO, BioFree> memoryBio(const std::string& pem) {
  return std::unique_ptr<BIO, BioFree>(crypto().BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

std::unique_ptr<X509, X509Free> firstCertificate(const std::string& pem) {
  auto bio = memoryBio(pem);
  std::unique_ptr<X509, X509Free> cert(
      bio ? crypto().PEM_read_bio_X509(bio.get(), nullptr, noPassPhrase, nullptr) : nullptr);
  // A failed parse leaves entries in OpenSSL's per-thread error queue, where a later call on this
  // thread could take them for its own failure.
  crypto().ERR_clear_error();
  return cert;
}

std::unique_ptr<EVP_PKEY, KeyFree> privateKey(const std::string& pem) {
  auto bio = memoryBio(pem);
  std::unique_ptr<EVP_PKEY, KeyFree> key(
      bio ? crypto().PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassPhrase, nullptr) : nullptr);
  crypto().ERR_clear_error();
  return key;
}

}  // namespace

Result<ClientKeyPair> LoadClientKeyPair(const std::string& certDir) {
  Result<ClientKeyPair> result;
  // Comes first because everything below that touches `crypto()` dereferences the loaded library.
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
    result.error = Error(textf("%s: no PEM certificate found", {certPath}));
    return result;
  }
  auto pkey = privateKey(key.value);
  if (!pkey) {
    result.error = Error(textf("%s: no unencrypted PEM private key found", {keyPath}));
    return result;
  }
  // Compares the public half of the key with the one in the certificate; anything but 1 counts as
  // a mismatch.
  const bool matches = crypto().X509_check_private_key(x509.get(), pkey.get()) == 1;
  crypto().ERR_clear_error();
  if (!matches) {
    result.error = Error(textf("the private key in %s does not match the certificate in %s", {keyPath, certPath}));
    return result;
  }
  // The texts are moved out only now, since the parsing above still needed them.
  result.value = ClientKeyPair{std::move(cert.value), std::move(key.value)};
  return result;
}

Result<std::string> LoadServiceCa(const std::string& certDir) {
  const std::string path = certDir + "/ca.pem";
  Result<std::string> ca = ReadWholeFile(path);
  // A file that could not be read keeps its own error, even when the library failed to load too.
  // The next line tests `ca.ok()` again, so it does not reach libcrypto after a load failure.
  if (Result<const CryptoLibrary*> library = LoadCryptoLibrary(); ca.ok() && !library.ok()) ca.error = library.error;
  if (ca.ok() && !firstCertificate(ca.value)) ca.error = Error(textf("%s: no PEM certificate found", {path}));
  return ca;
}

}  // namespace qc
