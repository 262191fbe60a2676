// The stored client key pair and service CA of one certificate directory, read fresh and
// checked before anything is sent.
#pragma once

#include <string>

#include "support/error.h"

namespace qc {

// The client certificate and its private key as PEM text.
struct ClientKeyPair {
  std::string certPem, keyPem;
};

// Reads certDir + "/cert.pem" and certDir + "/key.pem" and checks that the key belongs to the
// certificate. Errors name the file and the reason ("open PATH: No such file or directory").
Result<ClientKeyPair> LoadClientKeyPair(const std::string& certDir);

// The service's CA certificate of certDir + "/ca.pem", checked to hold a PEM certificate.
Result<std::string> LoadServiceCa(const std::string& certDir);

}  // namespace qc
