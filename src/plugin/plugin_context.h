// The plug-in context: host state read from the host's configuration files, and the
// plug-in's own settings store and directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "config/error_handler.h"
#include "config/config_checker.h"
#include "plugin/plugin_config.h"
#include "support/error.h"

namespace qc {

struct QuotaDefinition {
  std::string Guid;
  std::string Name;
  int64_t MemoryLimit = 0;
  int64_t InstanceMemoryLimit = 0;
  int64_t RoutesLimit = 0;
  int64_t ServicesLimit = 0;
  bool NonBasicServicesAllowed = false;
};

struct Organization {
  std::string Guid;
  std::string Name;
  qc::QuotaDefinition QuotaDefinition;
};

struct Space {
  std::string Guid;
  std::string Name;
};

// Also the view the endpoint and login guards take (ConfigChecker).
class PluginContext : public ConfigChecker {
 public:
  virtual ~PluginContext() = default;
  virtual std::string AccessToken() = 0;
  virtual std::string ApiEndpoint() = 0;
  virtual std::string ApiVersion() = 0;
  virtual std::string AuthenticationEndpoint() = 0;
  virtual Organization CurrentOrg() = 0;
  virtual Space CurrentSpace() = 0;
  virtual std::string DopplerEndpoint() = 0;
  bool HasAPIEndpoint() override = 0;
  bool HasOrganization() override = 0;
  bool HasSpace() override = 0;
  bool IsLoggedIn() override = 0;
  virtual std::string LoggregatorEndpoint() = 0;
  virtual qc::PluginConfig& PluginConfig() = 0;
  virtual std::string PluginDirectory() = 0;
  virtual std::string RefreshToken() = 0;
  virtual void SetErrorHandler(ErrorHandler handler) = 0;
  virtual std::string UaaEndpoint() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserGuid() = 0;
  virtual std::string Username() = 0;
};

// A context for the plug-in `pluginName`: its directory is PluginDir(pluginName), its settings
// store works on "config.json" there, and configuration errors end the command (a
// the command failure with "Configuration error: " and the reader's message) until
// SetErrorHandler replaces that. Reads nothing itself.
std::unique_ptr<PluginContext> NewPluginContext(const std::string& pluginName);

}  // namespace qc
