/*
 * Makes throwaway certificates in memory with OpenSSL: a self-signed authority, and leaf
 * certificates signed by its key. Both kinds start from newKey and newCert, then get an issuer
 * name, extensions and, last, the signature. The authority's key, certificate and serial counter
 * live in Impl for the life of the TestCa, while each leaf's OpenSSL objects are freed once their
 * PEM text has been taken. Alternative names decide a leaf's role: with them it is a server
 * certificate, without them a client one.
 */
#include "test_pki.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace qc::testing {
namespace {

// The caller owns the key and must release it with EVP_PKEY_free.
EVP_PKEY* newKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("key generation failed");
  return key;
}

std::string pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  // Copied before BIO_free, because data points into the BIO's own buffer and has no terminating
  // zero.
  std::string out(data, static_cast<size_t>(n));
  BIO_free(bio);
  return out;
}

std::string pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // No cipher and no passphrase are given, so the key is written unencrypted and can be loaded
  // without a prompt.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<size_t>(n));
  BIO_free(bio);
  return out;
}

// Builds the extension from OpenSSL's configuration syntax. The context supplies the certificates
// that some values refer to: "hash" is computed from the public key of cert, and "keyid" is taken
// from the issuer's subject key identifier. Both must be in place before the call.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) throw std::runtime_error("bad extension " + value);
  // X509_add_ext stores a copy, so the extension made here is still freed; -1 appends it.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Returns an unfinished certificate owned by the caller, who still has to set the issuer, add
// extensions and sign.
X509* newCert(const std::string& commonName, EVP_PKEY* key, long serial) {
  X509* cert = X509_new();
  // The field counts from zero, so 2 means X.509 version 3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Starting an hour in the past tolerates small clock differences; the end is 30 days ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 30);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  return cert;
}

}  // namespace

struct TestCa::Impl {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::string certPem;
  // The authority itself takes serial 1, so leaves start at 2. It is mutable because the const
  // issuing methods advance it.
  mutable long serial = 2;
};

TestCa::TestCa(const std::string& name) : impl_(std::make_unique<Impl>()) {
  impl_->key = newKey();
  impl_->cert = newCert(name, impl_->key, 1);
  X509_set_issuer_name(impl_->cert, X509_get_subject_name(impl_->cert));
  addExtension(impl_->cert, impl_->cert, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(impl_->cert, impl_->cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  // The "keyid" extension of every leaf is derived from this one.
  addExtension(impl_->cert, impl_->cert, NID_subject_key_identifier, "hash");
  // The signature covers everything set above, so any later change to the certificate would
  // invalidate it.
  X509_sign(impl_->cert, impl_->key, EVP_sha256());
  impl_->certPem = pem(impl_->cert);
}

TestCa::~TestCa() {
  X509_free(impl_->cert);
  EVP_PKEY_free(impl_->key);
}

const std::string& TestCa::certPem() const { return impl_->certPem; }

KeyAndCert TestCa::issue(const std::string& commonName, const std::vector<std::string>& altNames) const {
  return issueWith(commonName, altNames, nullptr);
}

// With no alternative names this gives a client certificate. The dates replace the default period,
// so one already expired or not yet valid can be made.
KeyAndCert TestCa::issueValid(const std::string& commonName, std::time_t notBefore, std::time_t notAfter) const {
  const std::time_t dates[2] = {notBefore, notAfter};
  return issueWith(commonName, {}, dates);
}

// dates is null to keep the default period, or points to two times, start and then end.
KeyAndCert TestCa::issueWith(const std::string& commonName, const std::vector<std::string>& altNames,
                             const std::time_t* dates) const {
  EVP_PKEY* key = newKey();
  X509* cert = newCert(commonName, key, impl_->serial++);
  if (dates) {
    ASN1_TIME_set(X509_getm_notBefore(cert), dates[0]);
    ASN1_TIME_set(X509_getm_notAfter(cert), dates[1]);
  }
  X509_set_issuer_name(cert, X509_get_subject_name(impl_->cert));
  addExtension(cert, impl_->cert, NID_basic_constraints, "CA:FALSE");
  addExtension(cert, impl_->cert, NID_authority_key_identifier, "keyid");
  if (!altNames.empty()) {
    std::string names;
    for (const auto& n : altNames) names += (names.empty() ? "" : ",") + n;
    addExtension(cert, impl_->cert, NID_subject_alt_name, names);
    addExtension(cert, impl_->cert, NID_ext_key_usage, "serverAuth");
  } else {
    addExtension(cert, impl_->cert, NID_ext_key_usage, "clientAuth");
  }
  X509_sign(cert, impl_->key, EVP_sha256());
  KeyAndCert out{pem(key), pem(cert)};
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

}  // namespace qc::testing
