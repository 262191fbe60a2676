// The home directory on Windows: the profile's drive and path first, then "HOME", then the
// profile directory, in that order.
#include <cstdlib>

#include "config/locations.h"

namespace qc {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string UserHomeDir() {
  std::string home = env("HOMEDRIVE") + env("HOMEPATH");
  if (!home.empty()) return home;
  home = env("HOME");
  if (!home.empty()) return home;
  return env("USERPROFILE");
}

}  // namespace qc
