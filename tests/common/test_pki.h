// Small in-memory certificate authority for tests: a CA and leaf certificates signed by it,
// as PEM text.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace qc::testing {

struct KeyAndCert {
  std::string keyPem, certPem;
};

class TestCa {
 public:
  explicit TestCa(const std::string& name = "Test CA");
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  const std::string& certPem() const;
  // A leaf certificate with the given subject alternative names ("IP:127.0.0.1",
  // "DNS:localhost"); empty: a client certificate without names.
  KeyAndCert issue(const std::string& commonName, const std::vector<std::string>& altNames = {}) const;
  // A client certificate valid from `notBefore` to `notAfter` (UTC, whole seconds).
  KeyAndCert issueValid(const std::string& commonName, std::time_t notBefore, std::time_t notAfter) const;

 private:
  // `dates`, when given: notBefore and notAfter.
  KeyAndCert issueWith(const std::string& commonName, const std::vector<std::string>& altNames,
                       const std::time_t* dates) const;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qc::testing
