// Shared checks of the fault tests (bad replies, bad files, concurrent runs, secrets): how a run
// must end, and what the home directory looked like before and after.
#pragma once

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "service_fixture.h"

namespace e2e::faults {

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A run that ended on its own: an exit status of its own choosing, no signal, no sanitizer
// report, not killed by the harness's run guard.
inline void expectOrderlyEnd(const RunResult& r) {
  EXPECT_LT(r.status, 128) << "ended by a signal\n" << r.err;
  EXPECT_GE(r.status, 0);
  for (const char* marker : {"Sanitizer", "runtime error:", "harness: killed", "terminate called", "Aborted"})
    EXPECT_FALSE(contains(r.err, marker) || contains(r.out, marker)) << marker << "\n" << r.err.substr(0, 2000);
}

// "FAILED" on a line of its own and a message after it.
inline void expectFailedWithMessage(const RunResult& r) {
  size_t failed = r.out.find("FAILED\n");
  ASSERT_NE(failed, std::string::npos) << r.out.substr(0, 2000);
  std::string message = r.out.substr(failed + 7);
  EXPECT_NE(message.find_first_not_of(" \n"), std::string::npos) << "no message after FAILED";
}

// Every regular file and symbolic link under `dir`, by relative path, with its content. A link
// to a directory is followed: the files of the certificate directory show under its name (and
// under the name of the directory it links to).
inline std::map<std::string, std::string> snapshot(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::follow_directory_symlink, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory()) continue;
    if (!it->is_regular_file() && !it->is_symlink()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    files[it->path().lexically_relative(dir).string()] = ss.str();
  }
  return files;
}

// The names of the files that differ between two snapshots (added, removed or changed).
inline std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before,
                                             const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [path, content] : before) {
    auto it = after.find(path);
    if (it == after.end() || it->second != content) changed.push_back(path);
  }
  for (const auto& [path, content] : after)
    if (!before.count(path)) changed.push_back(path);
  return changed;
}

// Whether `certPem` holds a certificate whose public key matches the private key of `keyPem`.
inline bool matchingPair(const std::string& certPem, const std::string& keyPem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size())),
                                                    BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())),
                                                   BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr),
                                                   X509_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  return cert && key && X509_check_private_key(cert.get(), key.get()) == 1;
}

inline const std::string kCertDir = ".vyx/certs/127.0.0.1";
inline const std::vector<std::string> kCertFiles = {kCertDir + "/ca.pem", kCertDir + "/server.pem",
                                                    kCertDir + "/cert.pem", kCertDir + "/key.pem"};

}  // namespace e2e::faults
