#include "terminal/usage_failure.h"

#include <string>

namespace qc {
namespace {

std::string usageBlockHead() { return std::string("Incorrect Usage.\n") + kIncorrectUsageText + "\n\n"; }

}  // namespace

CommandFailure IncorrectUsage(std::string_view usage) {
  return CommandFailure::Message(usageBlockHead() + "USAGE:\n   " + std::string(usage) + "\n");
}

CommandFailure IncorrectUsage(const UsageContext& context) {
  return CommandFailure::Message(usageBlockHead() + CommandHelpText(context));
}

}  // namespace qc
