#include "terminal/usage_failure.h"

#include <string>

namespace qc {
namespace {

// Built by appending: GCC 12 reports a false out-of-bounds copy for an operator+ chain on a
// temporary here under ThreadSanitizer.
std::string usageBlockHead() {
  std::string head = "Incorrect Usage.\n";
  head += kIncorrectUsageText;
  head += "\n\n";
  return head;
}

}  // namespace

CommandFailure IncorrectUsage(std::string_view usage) {
  return CommandFailure::Message(usageBlockHead() + "USAGE:\n   " + std::string(usage) + "\n");
}

CommandFailure IncorrectUsage(const UsageContext& context) {
  return CommandFailure::Message(usageBlockHead() + CommandHelpText(context));
}

}  // namespace qc
