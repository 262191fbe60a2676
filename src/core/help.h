// The plug-in's help: the help text, the answer to "help [COMMAND]", and the fixed usage
// lines the dispatcher shows for resource commands given the wrong arguments.
#pragma once

#include <string>

#include "core/multi_cmd.h"

namespace qc {

// The prefix of every command the user types.
inline constexpr const char* kCommandPrefix = "halcyra qc";

// The help text (36 lines, the last two empty), filled once at start-up by InitHelpContent.
extern std::string helpContent;
void InitHelpContent();

// Answers the help command; `args` starts with "help" (verbose switch already removed).
// "help" alone prints the help text and "help COMMAND" the command's name, description and
// usage; both return 0. An unknown command prints the not-registered message and throws
// CommandFailure::exitWith(1); more than one further word fails through FailedWithUsage.
int answerHelp(const MultiCmd& cmd, const Args& args);

// The usage lines shown for resource commands with the wrong arguments.
enum class FixedUsage {
  GroupRm,
  GroupCreate,
  GroupInspect,
  GroupUpdate,
  GroupInstances,
  VolumeRm,
  VolumeCreate,
  VolumeInspect,
  IpRelease,
  IpBind,
  IpUnbind,
  NamespaceSet,
  RouteMap,
  RouteUnmap,
};

// The usage line, prefix filled in (e.g. "halcyra qc group rm GROUP_NAME").
std::string fixedUsage(FixedUsage which);

}  // namespace qc
