#include "plugin/plugin_settings.h"

#include <utility>

namespace qc {

std::optional<std::string> StoredRegistryHost(PluginConfig& config) {
  Result<std::string> regHost = config.GetString("reg_host");
  if (!regHost.ok()) return std::nullopt;
  return std::move(regHost.value);
}

MaybeError StoreSettings(PluginConfig& config, const std::string& regHost) {
  const std::pair<const char*, std::string> settings[] = {
      {"docker_path", "docker"}, {"os_tenant", ""},      {"cf_path", "cf"},      {"os_user", ""},
      {"api_key", ""},           {"reg_host", regHost}, {"prog_name", "vyx"},
  };
  // Each key is stored on its own; one that cannot be stored does not keep the others out.
  MaybeError first;
  for (const auto& [key, value] : settings) {
    MaybeError err = config.Set(key, value);
    if (err && !first) first = std::move(err);
  }
  return first;
}

}  // namespace qc
