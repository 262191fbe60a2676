// The simulator's certificate authority: a CA and a server certificate kept in the state
// directory (created once, reused on later starts) and client certificates issued on demand.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
#include <string>

namespace qc::sim {

struct KeyPairPem {
  std::string certPem;
  std::string keyPem;
};

class CertAuthority {
 public:
  // Loads the CA and server certificate from `stateDir`, creating what is missing or unusable.
  // Returns nullptr and sets `error` on failure.
  static std::unique_ptr<CertAuthority> LoadOrCreate(const std::string& stateDir, std::string& error);
  ~CertAuthority();

  const std::string& caFile() const { return caFile_; }
  const std::string& caPem() const { return caPem_; }
  const std::string& serverCertFile() const { return serverCertFile_; }
  const std::string& serverKeyFile() const { return serverKeyFile_; }
  const std::string& serverCertPem() const { return serverCertPem_; }

  // A fresh key and a client certificate signed by the CA; `space` is recorded as the
  // subject's organizational unit so that requests without a space header can be placed.
  bool IssueClient(const std::string& space, KeyPairPem& out, std::string& error);

  // The space recorded in a client certificate issued by IssueClient ("" when none).
  static std::string SpaceOf(X509* cert);

 private:
  CertAuthority() = default;
  std::mutex mu_;
  EVP_PKEY* caKey_ = nullptr;
  X509* caCert_ = nullptr;
  std::string caFile_, caPem_, serverCertFile_, serverKeyFile_, serverCertPem_;
};

}  // namespace qc::sim
