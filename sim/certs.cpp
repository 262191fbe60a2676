/*
 * Builds a small certificate authority on OpenSSL. LoadOrCreate settles the CA pair first and the
 * server pair second, since the server certificate must verify against the CA in use; each pair is
 * read from the state directory or made and written there. A certificate takes shape in a fixed
 * order: makeCert fills in names, dates and key, addExt adds the extensions, and sign comes last
 * because the signature covers all of them. IssueClient signs with the CA pair that LoadOrCreate
 * handed to the object, and SpaceOf reads back the space that IssueClient put into the subject.
 */
#include "certs.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qc::sim {
namespace {

namespace fs = std::filesystem;

// The deleters let unique_ptr own OpenSSL objects, so early returns on failure need no cleanup of
// their own.
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

// Reports the oldest queued OpenSSL error, then empties the queue so that a later failure does not
// pick up a stale one.
std::string sslError(const std::string& what) {
  unsigned long code = ERR_get_error();
  char buf[256] = "unknown error";
  if (code) ERR_error_string_n(code, buf, sizeof buf);
  ERR_clear_error();
  return what + ": " + buf;
}

// The memory belongs to the BIO, so the text is copied out before the caller's BioPtr frees it.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(len));
}

std::string certToPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  return bioText(bio.get());
}

// No cipher is passed, so the key is written as unencrypted PEM; on disk it is guarded by the 0600
// mode its callers ask for.
std::string keyToPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return bioText(bio.get());
}

// `out` stays untouched when the file cannot be opened, which LoadOrCreate treats as a file still
// to be made.
bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Written beside the target and renamed into place, so a crash never leaves half a key.
bool writeFileAtomic(const std::string& path, const std::string& content, mode_t mode, std::string& error) {
  // The temporary file sits in the same directory because rename cannot move a file across file
  // systems.
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    error = "cannot write " + tmp;
    return false;
  }
  ::fchmod(::fileno(f), mode);
  // The data is flushed and synced before the rename, so that the final name does not come to
  // point at contents not yet on disk.
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size() && std::fflush(f) == 0 &&
            ::fsync(::fileno(f)) == 0;
  // fclose stands first in the expression so that the file is closed even when the write has
  // already failed.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path;
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

KeyPtr newKey() { return KeyPtr(EVP_EC_gen("P-256")); }

// `value` is in OpenSSL's configuration syntax. The context names both certificates because "hash"
// is computed from the subject's public key and "keyid" is copied from the issuer's key
// identifier; the key must therefore be set before this is called.
void addExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext) {
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
}

struct Subject {
  std::string cn, ou;
};

// An unsigned certificate for `key` issued by `issuer` (by itself when issuer is null).
CertPtr makeCert(EVP_PKEY* key, const Subject& subject, X509* issuer, long days) {
  CertPtr cert(X509_new());
  // Versions count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the serial within 16 bytes when encoded; a first byte of 0xff
  // becomes 0x7f and needs no leading zero byte.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // The validity starts an hour back, so a peer whose clock runs slightly behind still accepts a
  // new certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * days);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("qc-sim"), -1, -1, 0);
  // An empty unit is left out altogether, and SpaceOf then returns "" for the certificate.
  if (!subject.ou.empty())
    X509_NAME_add_entry_by_txt(name, "OU", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(subject.ou.c_str()),
                               -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(subject.cn.c_str()), -1,
                             -1, 0);
  // For a self-signed certificate the issuer name is copied from its own subject, so the subject
  // must be complete by now.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  return cert;
}

// X509_sign returns the signature's length, or 0 on failure.
bool sign(X509* cert, EVP_PKEY* key) { return X509_sign(cert, key, EVP_sha256()) > 0; }

// The BIO reads straight from `pem` without copying it. Text that does not parse gives a null
// pointer, as in loadCert.
KeyPtr loadKey(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  return KeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

CertPtr loadCert(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// The stored server certificate is reused when it was signed by this CA, matches its key and
// is valid for at least another day.
bool serverUsable(X509* ca, X509* cert, EVP_PKEY* key) {
  // Null stands for a file that was missing or did not parse.
  if (!cert || !key) return false;
  // This checks the signature against the CA's current key, so a newly made CA also leads to a new
  // server certificate.
  if (X509_verify(cert, X509_get0_pubkey(ca)) != 1) return false;
  if (X509_check_private_key(cert, key) != 1) return false;
  // A certificate of an earlier version without the names under sim.local is made anew.
  if (X509_check_host(cert, "containers-api.sim.local", 0, 0, nullptr) != 1) return false;
  time_t soon = time(nullptr) + 86400;
  // X509_cmp_time returns 0 for a time it cannot read, so such a certificate counts as unusable
  // too.
  return X509_cmp_time(X509_get0_notAfter(cert), &soon) > 0;
}

}  // namespace

// Both free functions accept null, which matters when LoadOrCreate gives up before handing over
// the pair.
CertAuthority::~CertAuthority() {
  EVP_PKEY_free(caKey_);
  X509_free(caCert_);
}

std::unique_ptr<CertAuthority> CertAuthority::LoadOrCreate(const std::string& stateDir, std::string& error) {
  std::error_code ec;
  fs::create_directories(stateDir, ec);
  if (ec) {
    error = "cannot create " + stateDir + ": " + ec.message();
    return nullptr;
  }
  ::chmod(stateDir.c_str(), 0700);
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<CertAuthority> ca(new CertAuthority());
  ca->caFile_ = stateDir + "/ca.pem";
  std::string caKeyFile = stateDir + "/ca-key.pem";
  ca->serverCertFile_ = stateDir + "/server.pem";
  ca->serverKeyFile_ = stateDir + "/server-key.pem";

  std::string caPem, caKeyPem;
  KeyPtr caKey;
  CertPtr caCert;
  if (readFile(ca->caFile_, caPem) && readFile(caKeyFile, caKeyPem)) {
    caKey = loadKey(caKeyPem);
    caCert = loadCert(caPem);
    // A key that does not belong to the certificate is dropped, which makes the test below create
    // a new pair.
    if (caKey && caCert && X509_check_private_key(caCert.get(), caKey.get()) != 1) caKey.reset();
  }
  if (!caKey || !caCert) {
    caKey = newKey();
    if (!caKey) {
      error = sslError("cannot create the CA key");
      return nullptr;
    }
    caCert = makeCert(caKey.get(), {"qc-sim CA", ""}, nullptr, 3650);
    addExt(caCert.get(), caCert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExt(caCert.get(), caCert.get(), NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature");
    // The "keyid" extension of the server and client certificates is taken from this identifier,
    // so the CA must carry it.
    addExt(caCert.get(), caCert.get(), NID_subject_key_identifier, "hash");
    if (!sign(caCert.get(), caKey.get())) {
      error = sslError("cannot sign the CA certificate");
      return nullptr;
    }
    caPem = certToPem(caCert.get());
    // The key goes first. If the process stops between the two writes, the next start finds a
    // missing or mismatched certificate and makes both again.
    if (!writeFileAtomic(caKeyFile, keyToPem(caKey.get()), 0600, error) ||
        !writeFileAtomic(ca->caFile_, caPem, 0644, error))
      return nullptr;
  }
  ca->caPem_ = caPem;

  std::string srvPem, srvKeyPem;
  CertPtr srvCert;
  KeyPtr srvKey;
  if (readFile(ca->serverCertFile_, srvPem) && readFile(ca->serverKeyFile_, srvKeyPem)) {
    srvCert = loadCert(srvPem);
    srvKey = loadKey(srvKeyPem);
  }
  if (!serverUsable(caCert.get(), srvCert.get(), srvKey.get())) {
    srvKey = newKey();
    srvCert = makeCert(srvKey.get(), {"localhost", ""}, caCert.get(), 825);
    addExt(srvCert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExt(srvCert.get(), caCert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExt(srvCert.get(), caCert.get(), NID_ext_key_usage, "serverAuth");
    // The names under sim.local let tests give the simulator names of their own (in a host
    // table of theirs) that the plug-in's server check accepts.
    addExt(srvCert.get(), caCert.get(), NID_subject_alt_name,
           "DNS:localhost,DNS:sim.local,DNS:*.sim.local,IP:127.0.0.1,IP:::1");
    addExt(srvCert.get(), caCert.get(), NID_authority_key_identifier, "keyid");
    if (!sign(srvCert.get(), caKey.get())) {
      error = sslError("cannot sign the server certificate");
      return nullptr;
    }
    srvPem = certToPem(srvCert.get());
    if (!writeFileAtomic(ca->serverKeyFile_, keyToPem(srvKey.get()), 0600, error) ||
        !writeFileAtomic(ca->serverCertFile_, srvPem, 0644, error))
      return nullptr;
  }
  ca->serverCertPem_ = srvPem;
  // Ownership passes to the object only now; until here the smart pointers free the pair on every
  // early return.
  ca->caKey_ = caKey.release();
  ca->caCert_ = caCert.release();
  return ca;
}

bool CertAuthority::IssueClient(const std::string& space, KeyPairPem& out, std::string& error) {
  KeyPtr key = newKey();
  if (!key) {
    error = sslError("cannot create a client key");
    return false;
  }
  // The lock covers the use of the shared CA key and certificate; the new client key is local and
  // is made before it is taken.
  std::lock_guard<std::mutex> lock(mu_);
  CertPtr cert = makeCert(key.get(), {"qc-sim client", space}, caCert_, 365);
  addExt(cert.get(), caCert_, NID_basic_constraints, "critical,CA:FALSE");
  addExt(cert.get(), caCert_, NID_key_usage, "critical,digitalSignature");
  addExt(cert.get(), caCert_, NID_ext_key_usage, "clientAuth");
  addExt(cert.get(), caCert_, NID_authority_key_identifier, "keyid");
  if (!sign(cert.get(), caKey_)) {
    error = sslError("cannot sign a client certificate");
    return false;
  }
  // `out` is filled only after signing has succeeded, so a failed call leaves it as it was.
  out.certPem = certToPem(cert.get());
  out.keyPem = keyToPem(key.get());
  return true;
}

std::string CertAuthority::SpaceOf(X509* cert) {
  if (!cert) return "";
  X509_NAME* name = X509_get_subject_name(cert);
  int idx = X509_NAME_get_index_by_NID(name, NID_organizationalUnitName, -1);
  if (idx < 0) return "";
  ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, idx));
  unsigned char* utf8 = nullptr;
  // OpenSSL allocates the converted text, so it is copied and then released with OPENSSL_free.
  int len = ASN1_STRING_to_UTF8(&utf8, data);
  if (len < 0) return "";
  std::string out(reinterpret_cast<char*>(utf8), static_cast<size_t>(len));
  OPENSSL_free(utf8);
  return out;
}

}  // namespace qc::sim
