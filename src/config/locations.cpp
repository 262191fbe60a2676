/*
 * Derives the file locations in layers, each function building on the one before it. The host
 * CLI's settings and plug-ins hang on ConfigDir(), the certificates on DockerHome(), and the Cloud
 * Foundry file has a base of its own, so moving one group does not move the others.
 */
#include "config/locations.h"

#include "config/cert_directory_name.h"
#include "files/path_join.h"
#include "support/environment.h"

namespace qc {

std::string ConfigDir() {
  std::string base = EnvironmentValue("HALCYRA_HOME");
  if (base.empty()) base = UserHomeDir();
  return JoinPath({base, ".halcyra"});
}

std::string ConfigFilePath() { return JoinPath({ConfigDir(), "config.json"}); }

std::string PluginRepoDir() { return JoinPath({ConfigDir(), "plugins"}); }

std::string PluginDir(const std::string& pluginName) { return JoinPath({PluginRepoDir(), pluginName}); }

std::string CfConfigFilePath() {
  std::string base = EnvironmentValue("CF_HOME");
  if (base.empty()) base = UserHomeDir();
  return JoinPath({base, ".cf", "config.json"});
}

// Plain concatenation: unlike with JoinPath, the home is not normalised.
std::string DockerHome() { return UserHomeDir() + kPathSeparator + ".vyx"; }

std::string CertDirectory(std::string_view serviceAddress) {
  if (serviceAddress.starts_with("https://")) serviceAddress.remove_prefix(8);
  if (serviceAddress.starts_with("http://")) serviceAddress.remove_prefix(7);
  return DockerHome() + kPathSeparator + "certs" + kPathSeparator + CertDirectoryName(serviceAddress);
}

}  // namespace qc
