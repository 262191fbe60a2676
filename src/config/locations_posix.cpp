// The home directory on POSIX systems: "HOME" first, like every POSIX program; the desktop
// variables only when it is unset or empty.
#include "config/locations.h"

#include <cstdlib>

namespace qc {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string UserHomeDir() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  home = env("HOMEDRIVE") + env("HOMEPATH");
  if (!home.empty()) return home;
  return env("USERPROFILE");
}

}  // namespace qc
