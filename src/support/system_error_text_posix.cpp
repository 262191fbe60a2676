/*
 * The codes are errno values already, so the number passes through unchanged.
 */
#include "support/system_error_text.h"

#include <cstring>

namespace qc {

std::string SystemErrorText(unsigned long code) { return std::strerror(static_cast<int>(code)); }

int ErrnoOfSystemError(unsigned long code) { return static_cast<int>(code); }

}  // namespace qc
