#include "support/failure.h"

#include <utility>

namespace qc {

CommandFailure::CommandFailure(int status, std::string message, bool failedLine, bool hasMessage)
    : status_(status), message_(std::move(message)), failedLine_(failedLine), hasMessage_(hasMessage) {}

CommandFailure CommandFailure::Failed(std::string message) { return {1, std::move(message), true, true}; }

CommandFailure CommandFailure::Message(std::string message) { return {1, std::move(message), false, true}; }

CommandFailure CommandFailure::OutOfMemory() {
  return Failed("Not enough memory: the command could not allocate what it needed.");
}

// An exit status the system can carry: a failure never turns into 0 by wrapping around.
CommandFailure CommandFailure::Silent(int status) {
  return {status > 0 && status <= 255 ? status : 1, {}, false, false};
}

}  // namespace qc
