// The client certificate set that a certificate refresh returns: checked, stored atomically in
// its directory, and masked for the trace.
#pragma once

#include <string>
#include <vector>

#include "files/stored_set.h"
#include "support/error.h"

namespace qc {

struct StoredCerts {
  std::string caPath, certPath, keyPath, regHost;
};

// The four PEM members of a refresh reply as the files they are stored in (key.pem readable by
// its owner alone), and the registry host the reply names.
struct CertSet {
  std::vector<StoredFile> files;
  std::string regHost;
};

// Reads and checks a refresh reply. A reply that is not JSON, lacks a member or holds a set
// that would not work raises the command failure; nothing is written.
CertSet CheckedCertSet(const std::string& reply);

// Makes the directories that lead to `certDir`, the owner's alone (whoever may change them may
// swap the set). The error is returned rather than raised, so that the caller can first say
// where the set goes.
MaybeError MakeCertDirectories(const std::string& certDir);

// Stores `set` in `certDir`, replacing the set stored there as one; a file that cannot be
// written raises the command failure.
StoredCerts StoreCertSet(const CertSet& set, const std::string& certDir);

// The refresh reply as the trace may show it: "user_key" (in any letter case) replaced by the
// trace mask; a reply that is not a JSON object is replaced by the mask whole.
std::string MaskedCertReply(const std::string& reply);

}  // namespace qc
