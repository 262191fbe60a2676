// The plug-in's own settings: written whole by init, and the registry host read back by the
// commands that need an initialised plug-in.
#include <cstdlib>
#include <string>
#include <utility>

#include "core/command_failure.h"
#include "core/multi_cmd.h"
#include "support/text_forms.h"
#include "terminal/color.h"
#include "terminal/ui.h"

namespace qc {

MultiCmd::ConfigValues MultiCmd::getConfig() {
  Result<std::string> regHost = context->PluginConfig().GetString("reg_host");
  if (!regHost.ok()) {
    StdUI().Say(textf("The Qel Containers CLI must be initialized. Enter \"%s\" to initialize it.",
                      {CommandColor(textf("%s init", {"halcyra qc"}))}));
    throw CommandFailure::exitWith(1);
  }
  const char* trace = std::getenv("HALCYRA_TRACE");
  return ConfigValues{std::move(regHost.value), trace ? trace : ""};
}

MaybeError MultiCmd::setConfig(const std::string& reg_host) {
  const std::pair<const char*, std::string> settings[] = {
      {"docker_path", "docker"}, {"os_tenant", ""},       {"cf_path", "cf"},      {"os_user", ""},
      {"api_key", ""},           {"reg_host", reg_host}, {"prog_name", "vyx"},
  };
  // Each key is stored on its own; one that cannot be stored does not keep the others out.
  MaybeError first;
  for (const auto& [key, value] : settings) {
    MaybeError err = context->PluginConfig().Set(key, value);
    if (err && !first) first = std::move(err);
  }
  return first;
}

}  // namespace qc
