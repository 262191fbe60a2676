/*
 * Reads and writes the plug-in's settings through a PluginConfig. StoreSettings replaces all seven
 * keys with fixed values, except reg_host, the one StoredRegistryHost reads back.
 */
#include "plugin/plugin_settings.h"

#include <utility>

namespace qc {

std::optional<std::string> StoredRegistryHost(PluginConfig& config) {
  Result<std::string> regHost = config.GetString("reg_host");
  if (!regHost.ok()) return std::nullopt;
  return std::move(regHost.value);
}

MaybeError StoreSettings(PluginConfig& config, const std::string& regHost) {
  return config.SetAll({
      {"docker_path", "docker"},
      {"os_tenant", ""},
      {"cf_path", "cf"},
      {"os_user", ""},
      {"api_key", ""},
      {"reg_host", regHost},
      {"prog_name", "vyx"},
  });
}

}  // namespace qc
