// The home directory on POSIX systems: "HOME" first, like every POSIX program; the desktop
// variables only when it is unset or empty. The cache directory after the XDG base directory
// rules: "XDG_CACHE_HOME" counts only when it is an absolute path.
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

std::string PluginCacheDir() {
  std::string base = EnvironmentValue("XDG_CACHE_HOME");
  if (base.empty() || base.front() != '/') {
    const std::string home = UserHomeDir();
    if (home.empty()) return "";
    base = home + "/.cache";
  }
  return base + "/qel-containers";
}

}  // namespace qc
