// MultiCmd: the plug-in object. Run dispatches one command to one handler; each handler
// lives in the source file of its command family (src/commands, src/setup, src/core).
#pragma once

#include <string>
#include <vector>

#include "plugin/plugin.h"

namespace qc {

using Args = std::vector<std::string>;

class MultiCmd : public Plugin {
 public:
  std::string vantoHost;             // service base address, set by Run before dispatch
  PluginContext* context = nullptr;  // set by Run before dispatch

  PluginMetadata GetMetadata() const override;          // core/metadata.cpp
  int Run(PluginContext& context, const Args& args) override;  // core/dispatcher.cpp

  std::string getUsageForCommand(const std::string& str) const;
  std::string getDescriptionForCommand(const std::string& str) const;

  // Settings (core/plugin_settings.cpp).
  struct ConfigValues {
    std::string regHost, debug;
  };
  ConfigValues getConfig();
  // Stores all seven keys; returns the first key's failure (the other keys are still tried)
  // so init can report settings that did not reach the disk.
  MaybeError setConfig(const std::string& reg_host);

  // Version checks and update (core/version_check.cpp).
  void Update();
  bool PluginVersionCheck();

  // Environment setup (src/setup).
  void Shellinit(const std::string& tok, const std::string& space_id, const std::string& org_id,
                 const std::string& email, const std::string& cf_api, const Args& args);
  void Qc_docker(const Args& args);

  // Groups (src/commands/group_*.cpp).
  void Group_list(const std::string& tok, const std::string& space_id);
  void Group_remove(const std::string& tok, const std::string& space_id, const Args& args);
  void Group_inspect(const std::string& tok, const std::string& space_id, const Args& args);
  void Group_instances(const std::string& tok, const std::string& space_id, const Args& args);
  void Group_create(const std::string& tok, const std::string& space_id, const Args& args);
  void Group_update(const std::string& tok, const std::string& space_id, const Args& args);

  // Volumes, public IPs, namespace, routes.
  void Volume_list(const std::string& tok, const std::string& space_id);
  void Volume_remove(const std::string& tok, const std::string& space_id, const Args& args);
  void Volume_create(const std::string& tok, const std::string& space_id, const Args& args);
  void Volume_inspect(const std::string& tok, const std::string& space_id, const Args& args);
  void IP_list(const std::string& tok, const std::string& space_id);
  void IP_request(const std::string& tok, const std::string& space_id);
  void IP_release(const std::string& tok, const std::string& space_id, const Args& args);
  void IP_bind(const std::string& tok, const std::string& space_id, const Args& args);
  void IP_unbind(const std::string& tok, const std::string& space_id, const Args& args);
  void Get_namespace(const std::string& tok, const std::string& space_id);
  void Set_namespace(const std::string& tok, const std::string& space_id, const Args& args);
  void Route_map(const std::string& tok, const std::string& space_id, const Args& args);
  void Route_unmap(const std::string& tok, const std::string& space_id, const Args& args);

  // Info and logs.
  void Get_Info(const std::string& tok, const std::string& space_id, const std::string& space_name,
                const std::string& org_id, const std::string& org_name, const std::string& cf_api,
                const std::string& api_version);
  void Get_logs(const std::string& tok, const std::string& space_id, const Args& args);

  // The service address of a resource path: vantoHost + ":" + nginx_port + "/" + Ver_Num + path.
  std::string serviceUrl(const std::string& resourcePath) const;
};

}  // namespace qc
