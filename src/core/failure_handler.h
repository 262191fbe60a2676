// How a command failure that reached the dispatcher ends the process.
#pragma once

#include <string_view>

namespace qc {

// Given the failure's text, prints what the user sees and returns the exit status:
// a decimal integer (optional sign, 64-bit range) is the status itself, printed nothing;
// the guards' quiet marker gives 1, printed nothing; any other text is printed with a newline
// on standard output and gives 1.
int exitStatusForFailure(std::string_view text);

}  // namespace qc
