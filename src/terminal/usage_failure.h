// The failure of a command given the wrong options or arguments: the "Incorrect Usage." block
// with the usage to follow, exit status 1.
#pragma once

#include <string_view>

#include "support/failure.h"
#include "terminal/command_help.h"

namespace qc {

// The long line of the usage-error block (followed by an empty line when printed).
inline constexpr const char* kIncorrectUsageText =
    "The command options or arguments were specified incorrectly. Review the following usage "
    "information and try entering the command again.";

// The block with "USAGE:" and the usage line.
CommandFailure IncorrectUsage(std::string_view usage);

// The block with the help of a parsed command line's current command.
CommandFailure IncorrectUsage(const UsageContext& context);

}  // namespace qc
