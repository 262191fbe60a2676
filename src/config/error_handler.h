// What the configuration readers do with a load or save error: hand it to a callable.
#pragma once

#include <functional>

#include "support/error.h"

namespace qc {

// Takes one error; may be empty (errors are then dropped). May throw to end the command.
using ErrorHandler = std::function<void(const Error&)>;

}  // namespace qc
