/*
 * Loads the stored client certificate, key and CA, and turns them into the TLS settings of a
 * request. LoadStoredCredentials reads the three files in one go and has clientKeyPair and
 * serviceCa check them, each with an error of its own. ServiceConnection takes the checked values
 * and builds a request whose setup callback installs the decoded objects in the TLS context. It
 * needs a successful load first, since the callback uses the library without loading it.
 */
#include "service/client_key_pair.h"

#include <memory>
#include <vector>

#include "files/stored_set.h"
#include "service/pem.h"
#include "transport/crypto_library.h"
#include "support/text_forms.h"

namespace qc {
namespace {

Result<ClientKeyPair> clientKeyPair(const std::string& certDir, Result<std::string> cert, Result<std::string> key) {
  Result<ClientKeyPair> result;
  const std::string certPath = certDir + "/cert.pem", keyPath = certDir + "/key.pem";
  // A failed read of the certificate is reported before one of the key, so when both fail the
  // caller sees the certificate's error.
  if (!cert.ok()) {
    result.error = cert.error;
    return result;
  }
  if (!key.ok()) {
    result.error = key.error;
    return result;
  }
  auto x509 = DecodeCertificate(cert.value);
  if (!x509) {
    result.error = Error(Textf("%s: no PEM certificate found", {certPath}));
    return result;
  }
  auto pkey = DecodePrivateKey(key.value);
  if (!pkey) {
    result.error = Error(Textf("%s: no unencrypted PEM private key found", {keyPath}));
    return result;
  }
  // Both files can be well formed and still not belong together; finding out here names the two
  // paths instead of leaving a failed handshake.
  if (!KeyMatchesCertificate(x509, pkey)) {
    result.error = Error(Textf("the private key in %s does not match the certificate in %s", {keyPath, certPath}));
    return result;
  }
  // The texts are moved only now, after the last step that reads them; the decoded objects go
  // along to spare a second decoding.
  result.value = ClientKeyPair{std::move(cert.value), std::move(key.value), std::move(x509), std::move(pkey)};
  return result;
}

Result<ServiceCa> serviceCa(const std::string& certDir, Result<std::string> pem) {
  Result<ServiceCa> result;
  if (!pem.ok()) {
    result.error = pem.error;
    return result;
  }
  std::shared_ptr<X509> cert = DecodeCertificate(pem.value);
  if (!cert) {
    result.error = Error(Textf("%s: no PEM certificate found", {certDir + "/ca.pem"}));
    return result;
  }
  result.value = ServiceCa{std::move(pem.value), std::move(cert)};
  return result;
}

}  // namespace

StoredCredentials LoadStoredCredentials(const std::string& certDir) {
  StoredCredentials loaded;
  // Both errors are set because pair and CA are judged separately: one left unset would look like
  // a success with empty contents.
  if (Result<const CryptoLibrary*> library = LoadCryptoLibrary(); !library.ok()) {
    loaded.pair.error = library.error;
    loaded.ca.error = library.error;
    return loaded;
  }
  // The order of the names fixes the indexes used below.
  std::vector<Result<std::string>> files = ReadStoredSet(certDir, {"cert.pem", "key.pem", "ca.pem"});
  loaded.pair = clientKeyPair(certDir, std::move(files[0]), std::move(files[1]));
  loaded.ca = serviceCa(certDir, std::move(files[2]));
  return loaded;
}

HttpRequest ServiceConnection(ClientKeyPair pair, ServiceCa ca) {
  HttpRequest request;
  // The callback holds shared references to the certificate, key and CA, so they live as long as
  // the request may call it. It takes copies, which leaves `pair` and `ca` whole for the moves
  // further down. The certificate is installed before the key, so OpenSSL can compare the key with
  // it.
  request.setUpTls = [cert = pair.cert, key = pair.key, trusted = ca.cert](void* tlsContext) {
    const CryptoLibrary& ssl = LoadedCryptoLibrary();  // loaded by LoadStoredCredentials, first
    auto* ctx = static_cast<SSL_CTX*>(tlsContext);
    // Each call takes its own reference to what it is given.
    const bool ok = ssl.X509_STORE_add_cert(ssl.SSL_CTX_get_cert_store(ctx), trusted.get()) == 1 &&
                    ssl.SSL_CTX_use_certificate(ctx, cert.get()) == 1 &&
                    ssl.SSL_CTX_use_PrivateKey(ctx, key.get()) == 1;
    // Clears what a failed call left in the thread's error queue; the result is already held in
    // `ok`.
    ssl.ERR_clear_error();
    return ok;
  };
  // The PEM texts travel with the request as well, beside the decoded objects in the callback.
  request.clientCertPem = std::move(pair.certPem);
  request.clientKeyPem = std::move(pair.keyPem);
  request.caPem = std::move(ca.pem);
  request.useEnvProxy = false;
  return request;
}

}  // namespace qc
