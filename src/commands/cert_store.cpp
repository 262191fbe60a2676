/*
 * Checks the refresh reply before anything touches the disk, so a reply that fails the check
 * creates no directory.
 */
#include "commands/cert_store.h"

#include "support/failure.h"
#include "support/text_forms.h"
#include "terminal/ui.h"

namespace qc {

StoredCerts StoreReceivedCerts(const std::string& reply, const std::string& certDir, UI& ui) {
  const CertSet set = CheckedCertSet(reply);
  MaybeError dirError = MakeCertDirectories(certDir);
  ui.Say(Textf("Client certificates are being stored in %s...", {certDir}));
  // Held back until the user has read which directory is meant.
  if (dirError) throw CommandFailure::Failed(dirError->message);
  return StoreCertSet(set, certDir);
}

}  // namespace qc
