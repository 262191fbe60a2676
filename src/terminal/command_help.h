// The help of one command of an application whose command line is parsed by the published
// command-line package; IncorrectUsage (usage_failure.h) puts it in its failure.
#pragma once

#include <string>
#include <vector>

namespace qc {

// What IncorrectUsage needs of a parsed command line: the application's commands and the
// current command's name.
struct UsageCommand {
  std::string name, shortName, usage, description;
  std::vector<std::string> flags;  // each flag's help line
};
struct UsageContext {
  std::vector<UsageCommand> commands;
  std::string current;
};

// The NAME / USAGE / DESCRIPTION / OPTIONS help of the current command (found by name or
// short name), aligned by a tab writer; "No help topic for '<name>'" when there is none.
std::string CommandHelpText(const UsageContext& context);

}  // namespace qc
