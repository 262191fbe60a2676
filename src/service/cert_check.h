// The check of a client certificate set before it is stored: a set that would not work must
// never take the place of one that does.
#pragma once

#include <openssl/types.h>

#include <ctime>
#include <string>

#include "support/error.h"

namespace qc {

// Nothing when the set can be used: the CA and the client certificate are PEM certificates,
// the private key is an unencrypted PEM key that belongs to the client certificate, and the
// client certificate is signed by a certificate of the CA text (which is trusted as it is, a
// root or not). Validity dates are not checked: the local clock may lag the service's.
// Otherwise what is wrong, naming the reply's members ("the private key (user_key) does not
// belong to the client certificate (user_cert)"), without a final full stop; or the error of
// loading OpenSSL.
MaybeError CheckClientCertSet(const std::string& caPem, const std::string& certPem, const std::string& keyPem);

// Nothing when the stored client certificate `cert` is valid at `now`; otherwise one sentence
// for the user that names the date it expired on or is valid from (UTC) and says to run init,
// which fetches a new set. Expects libcrypto loaded (transport/crypto_library.h).
MaybeError CheckCertificateDates(const X509* cert, std::time_t now);

}  // namespace qc
