// PEM text decoded with OpenSSL (transport/crypto_library.h, which the caller has loaded).
#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>
#include <vector>

namespace qc {

// The first certificate of `pem`; nullptr when it holds none.
std::shared_ptr<X509> DecodeCertificate(const std::string& pem);

// Every certificate of `pem`, in order, up to the first text that is not one.
std::vector<std::shared_ptr<X509>> DecodeCertificates(const std::string& pem);

// The first private key of `pem`; nullptr when it holds none or only one protected by a pass
// phrase (the plug-in never asks for one).
std::shared_ptr<EVP_PKEY> DecodePrivateKey(const std::string& pem);

// Whether `key` is the private key of the public key in `cert`.
bool KeyMatchesCertificate(const std::shared_ptr<X509>& cert, const std::shared_ptr<EVP_PKEY>& key);

}  // namespace qc
