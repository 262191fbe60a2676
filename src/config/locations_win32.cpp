// The home directory on Windows: the profile's drive followed by its path, and when both are
// empty the profile directory. HOME, which Windows itself does not set, is not read: a
// leftover value from a POSIX tool must not move the plug-in's files.
#include "config/locations.h"
#include "support/environment.h"

namespace qc {

std::string UserHomeDir() {
  std::string home = EnvironmentValue("HOMEDRIVE") + EnvironmentValue("HOMEPATH");
  if (!home.empty()) return home;
  return EnvironmentValue("USERPROFILE");
}

}  // namespace qc
