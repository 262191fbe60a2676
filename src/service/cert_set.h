// The client certificate set that a certificate refresh returns: checked, stored atomically in
// its directory, and masked for the trace.
#pragma once

#include <string>

namespace qc {

class UI;

struct StoredCerts {
  std::string caPath, certPath, keyPath, regHost;
};

// Stores the four PEM members of a refresh reply in `certDir` (key.pem readable by its owner
// alone). Says where the set is stored before writing it. A reply without the members, or a
// directory or file that cannot be written, raises the command failure.
StoredCerts StoreCertSet(const std::string& reply, const std::string& certDir, UI& ui);

// The refresh reply as the trace may show it: "user_key" (in any letter case) replaced by the
// trace mask; a reply that is not a JSON object is replaced by the mask whole.
std::string MaskedCertReply(const std::string& reply);

}  // namespace qc
