// The home directory on Windows: the profile's drive followed by its path, and when both are
// empty the profile directory. HOME, which Windows itself does not set, is not read: a
// leftover value from a POSIX tool must not move the plug-in's files. The cache directory lies
// in the local (not roaming) application data: "LOCALAPPDATA" when it is an absolute path,
// else where Windows puts that folder in the profile, the home's "AppData\Local".
#include "config/locations.h"
#include "support/environment.h"

namespace qc {

std::string UserHomeDir() {
  std::string home = EnvironmentValue("HOMEDRIVE") + EnvironmentValue("HOMEPATH");
  if (!home.empty()) return home;
  return EnvironmentValue("USERPROFILE");
}

namespace {

// "C:\..." or "\\server\share\...": a path that does not depend on the working folder or drive.
bool isAbsolute(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && path[1] == ':' && separator(path[2])) return true;
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

}  // namespace

std::string PluginCacheDir() {
  std::string base = EnvironmentValue("LOCALAPPDATA");
  if (!isAbsolute(base)) {
    const std::string home = UserHomeDir();
    if (home.empty()) return "";
    base = home + "\\AppData\\Local";
  }
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  return base + "qel-containers";
}

}  // namespace qc
