/*
 * Turns an absent stored registry host into a thrown failure; a present value is returned as it
 * is.
 */
#include "commands/registry_host.h"

#include "commands/command_failures.h"
#include "plugin/plugin_settings.h"

namespace qc {

std::string InitialisedRegistryHost(CommandContext& ctx) {
  std::optional<std::string> regHost = StoredRegistryHost(ctx.plugin.PluginConfig());
  if (!regHost) throw NotInitialized();
  return *regHost;
}

}  // namespace qc
