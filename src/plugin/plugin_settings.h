// The plug-in's own settings: written whole by init, the registry host read back by the
// commands that need an initialised plug-in.
#pragma once

#include <optional>
#include <string>

#include "plugin/plugin_config.h"
#include "support/error.h"

namespace qc {

// The registry host init stored; nothing when init has not run (or its value is unreadable).
std::optional<std::string> StoredRegistryHost(PluginConfig& config);

// Stores all seven keys in one write of the file; returns the first key's failure (a key that
// cannot be set keeps none of the others out) so init can report settings that did not reach
// the disk.
MaybeError StoreSettings(PluginConfig& config, const std::string& regHost);

}  // namespace qc
