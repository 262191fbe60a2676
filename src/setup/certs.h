// The client certificate set of a service host under ~/.vyx/certs/<host>.
#pragma once

#include <string>

namespace qc {

// home + "/.vyx/certs/" + host without its scheme.
std::string getCertHome(const std::string& host);
// home + "/.vyx".
std::string getDockerHome();

struct StoredCerts {
  std::string caPath, certPath, keyPath, regHost;
};
// Stores the four PEM members of a certificate reply atomically; fails the command on a bad
// reply or a write error. Prints where the set is stored before writing it.
StoredCerts getCerts(const std::string& jsonStr, const std::string& host);

// The certificate reply as the trace may show it: "user_key" (in any letter case) replaced by
// the trace mask; a reply that is not a JSON object is replaced by the mask whole.
std::string MaskedCertReply(const std::string& jsonStr);

}  // namespace qc
