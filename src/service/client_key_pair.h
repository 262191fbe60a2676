// The stored client key pair and service CA of one certificate directory, read fresh and
// checked before anything is sent.
#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>

#include "support/error.h"
#include "transport/http_client.h"

namespace qc {

// The client certificate and its private key as PEM text, and both as decoded by the check,
// kept so that the connection does not decode them again.
struct ClientKeyPair {
  std::string certPem, keyPem;
  std::shared_ptr<X509> cert;
  std::shared_ptr<EVP_PKEY> key;
};

// The service's CA certificate as PEM text and decoded.
struct ServiceCa {
  std::string pem;
  std::shared_ptr<X509> cert;
};

// What a request is sent with, read as one stored set (files/stored_set.h), so the pair and
// the CA always come from the same refresh.
struct StoredCredentials {
  // certDir + "/cert.pem" and certDir + "/key.pem", the key checked to belong to the
  // certificate. Errors name the file and the reason ("open PATH: No such file or directory").
  Result<ClientKeyPair> pair;
  // certDir + "/ca.pem", checked to hold a PEM certificate.
  Result<ServiceCa> ca;
};

StoredCredentials LoadStoredCredentials(const std::string& certDir);

// The connection settings shared by every service request: the pair presented, the CA trusted
// alone (both handed to the connection decoded), never a proxy.
HttpRequest ServiceConnection(ClientKeyPair pair, ServiceCa ca);

}  // namespace qc
