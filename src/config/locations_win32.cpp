// The home directory on Windows: the profile's drive and path first, then "HOME", then the
// profile directory, in that order.
#include "config/locations.h"
#include "support/environment.h"

namespace qc {

std::string UserHomeDir() {
  std::string home = EnvironmentValue("HOMEDRIVE") + EnvironmentValue("HOMEPATH");
  if (!home.empty()) return home;
  home = EnvironmentValue("HOME");
  if (!home.empty()) return home;
  return EnvironmentValue("USERPROFILE");
}

}  // namespace qc
