// Where the host CLI and the Cloud Foundry CLI keep their files. Every location is derived
// anew from the process environment on each call; unset variables count as empty.
#pragma once

#include <string>
#include <string_view>

namespace qc {

// The user's home directory; empty when none is known, and then no command may run (nothing
// is read from or written to the working folder instead). Each platform has its own order of
// the variables (locations_<platform>.cpp): on POSIX systems "HOME" when not empty, as every
// POSIX program does; else "HOMEDRIVE" followed by "HOMEPATH" when that is not empty; else
// "USERPROFILE".
std::string UserHomeDir();
// "HALCYRA_HOME" (when not empty) or the home, joined with ".halcyra".
std::string ConfigDir();
// The host CLI's own configuration file: ConfigDir() joined with "config.json".
std::string ConfigFilePath();
// ConfigDir() joined with "plugins".
std::string PluginRepoDir();
// PluginRepoDir() joined with the plug-in's name.
std::string PluginDir(const std::string& pluginName);
// The Cloud Foundry CLI configuration file: "CF_HOME" (when not empty) or the home, joined
// with ".cf" and "config.json".
std::string CfConfigFilePath();
// The plug-in's Docker home: the home followed by the path separator and ".vyx".
std::string DockerHome();
// Where the client certificate set of a service address is kept: DockerHome(), the separator,
// "certs", the separator and the address without its "https://" or "http://" scheme (a port,
// when named, stays in it) as CertDirectoryName forms a file name of it.
std::string CertDirectory(std::string_view serviceAddress);
// The plug-in's own cache directory, for what may be lost at any time (the remembered check of
// the Cloud Foundry CLI); empty when no place is known. Each platform has its own
// (locations_<platform>.cpp): on POSIX systems "XDG_CACHE_HOME" joined with "qel-containers"
// when it is an absolute path, else the home joined with ".cache" and "qel-containers".
std::string PluginCacheDir();

}  // namespace qc
