/*
 * Judges client certificates through the OpenSSL functions of the loaded library table.
 * CheckClientCertSet works on PEM text: it decodes the three parts, matches the key to the
 * certificate and lets chainError verify the signature. CheckCertificateDates works on a
 * certificate already decoded and compares its two dates with a given time. The first stops at the
 * first fault found, so its later steps can rely on decoded, non-null objects.
 */
#include "service/cert_check.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "service/pem.h"
#include "transport/crypto_library.h"
#include "support/text_forms.h"
#include "terminal/color.h"

namespace qc {
namespace {

// The verifier's text when `cert` does not chain to one of `cas`; nothing when it does.
MaybeError chainError(const CryptoLibrary& ssl, const std::vector<std::shared_ptr<X509>>& cas,
                      const std::shared_ptr<X509>& cert) {
  // The context refers to the store, so it is declared second and therefore freed first, on each
  // way out.
  std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> store(ssl.X509_STORE_new(), ssl.X509_STORE_free);
  std::unique_ptr<X509_STORE_CTX, void (*)(X509_STORE_CTX*)> ctx(ssl.X509_STORE_CTX_new(), ssl.X509_STORE_CTX_free);
  if (!store || !ctx) return Error("out of memory");
  for (const auto& ca : cas) ssl.X509_STORE_add_cert(store.get(), ca.get());
  // NO_CHECK_TIME leaves the dates out of the verdict. PARTIAL_CHAIN lets the chain end at an
  // intermediate certificate from `cas`; without it OpenSSL would insist on reaching a self-signed
  // root.
  ssl.X509_STORE_set_flags(store.get(), X509_V_FLAG_NO_CHECK_TIME | X509_V_FLAG_PARTIAL_CHAIN);
  MaybeError failure;
  // The last argument passes no extra untrusted certificates, so an issuer has to be found in
  // `cas`.
  if (ssl.X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr) != 1) {
    failure = Error("the verifier could not be set up");
  } else if (ssl.X509_verify_cert(ctx.get()) != 1) {
    failure = Error(ssl.X509_verify_cert_error_string(ssl.X509_STORE_CTX_get_error(ctx.get())));
  }
  // OpenSSL queues errors per thread; entries left behind could be taken for the failure of a
  // later call.
  ssl.ERR_clear_error();
  return failure;
}

// A certificate date as "2026-12-17 23:07:34 UTC"; the certificate's own text when it cannot
// be read as a date.
std::string dateText(const CryptoLibrary& ssl, const ASN1_TIME* time) {
  struct tm parts {};
  if (!time || ssl.ASN1_TIME_to_tm(time, &parts) != 1) return "an unreadable date";
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0: December 2026 is held as 126 and 11 and printed as
  // "2026-12".
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

}  // namespace

MaybeError CheckCertificateDates(const X509* cert, std::time_t now) {
  const CryptoLibrary& ssl = *LoadCryptoLibrary().value;
  const ASN1_TIME* notBefore = ssl.X509_get0_notBefore(cert);
  const ASN1_TIME* notAfter = ssl.X509_get0_notAfter(cert);
  // X509_cmp_time: -1 when the date is at or before `now`, 1 when after it, 0 when unreadable.
  const int endsAfterNow = notAfter ? ssl.X509_cmp_time(notAfter, &now) : 0;
  // A missing date gets the same 0 as an unreadable one, so both end in the last error below.
  const int startsAfterNow = notBefore ? ssl.X509_cmp_time(notBefore, &now) : 0;
  ssl.ERR_clear_error();
  // A certificate whose end date equals `now` compares as -1 and counts as expired. This test
  // comes before the one for unreadable dates, so a known expiry is reported even when the start
  // date cannot be read.
  if (endsAfterNow < 0) {
    return Error(Textf("The client certificate expired on %s. Run \"%s\" to fetch new client certificates.",
                       {dateText(ssl, notAfter), CommandColor("halcyra qc init")}));
  }
  if (startsAfterNow > 0) {
    return Error(
        Textf("The client certificate is valid only from %s on: check the date and time of this computer, "
              "or run \"%s\" to fetch new client certificates.",
              {dateText(ssl, notBefore), CommandColor("halcyra qc init")}));
  }
  // 0 is an error result, not "equal", so it must not fall through to the valid case.
  if (endsAfterNow == 0 || startsAfterNow == 0) {
    return Error(
        Textf("The validity dates of the client certificate cannot be read. Run \"%s\" to fetch new "
              "client certificates.",
              {CommandColor("halcyra qc init")}));
  }
  return std::nullopt;
}

MaybeError CheckClientCertSet(const std::string& caPem, const std::string& certPem, const std::string& keyPem) {
  Result<const CryptoLibrary*> library = LoadCryptoLibrary();
  if (!library.ok()) return library.error;
  // The CA text may hold several certificates, and each decoded one can serve as the issuer.
  const std::vector<std::shared_ptr<X509>> cas = DecodeCertificates(caPem);
  if (cas.empty()) return Error("the CA certificate (ca_cert) is not a PEM certificate");
  const std::shared_ptr<X509> cert = DecodeCertificate(certPem);
  if (!cert) return Error("the client certificate (user_cert) is not a PEM certificate");
  const std::shared_ptr<EVP_PKEY> key = DecodePrivateKey(keyPem);
  if (!key) return Error("the private key (user_key) is not an unencrypted PEM private key");
  // A good signature says nothing about the key, so the pair needs a test of its own; a mismatch
  // would otherwise surface only when connecting.
  if (!KeyMatchesCertificate(cert, key)) {
    return Error("the private key (user_key) does not belong to the client certificate (user_cert)");
  }
  if (MaybeError chain = chainError(*library.value, cas, cert)) {
    // The message ends without a full stop because CheckedCertSet adds one when it builds its
    // sentence.
    return Error(Textf("the client certificate (user_cert) is not signed by the CA certificate (ca_cert): %s",
                       {chain->message}));
  }
  return std::nullopt;
}

}  // namespace qc
