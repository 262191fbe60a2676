// The home directory on POSIX systems: "HOME" first, like every POSIX program; the desktop
// variables only when it is unset or empty.
#include "config/locations.h"

#include "support/environment.h"

namespace qc {

std::string UserHomeDir() {
  std::string home = EnvironmentValue("HOME");
  if (!home.empty()) return home;
  home = EnvironmentValue("HOMEDRIVE") + EnvironmentValue("HOMEPATH");
  if (!home.empty()) return home;
  return EnvironmentValue("USERPROFILE");
}

}  // namespace qc
