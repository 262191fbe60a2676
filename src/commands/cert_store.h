// What init tells the user while it stores the certificate set of a refresh reply.
#pragma once

#include <string>

#include "service/cert_set.h"

namespace qc {

class UI;

// Checks the reply and stores its set in `certDir`, saying where before writing it. A reply
// without the members, or a directory or file that cannot be written, raises the command
// failure; a directory that cannot be made is reported after the storing message, as a file
// that cannot be created would be.
StoredCerts StoreReceivedCerts(const std::string& reply, const std::string& certDir, UI& ui);

}  // namespace qc
