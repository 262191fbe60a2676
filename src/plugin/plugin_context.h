// The plug-in context: host state read from the host's configuration files, and the
// plug-in's own settings store and directory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
  QuotaDefinition QuotaDefinition;
};

struct Space {
  std::string Guid;
  std::string Name;
};

using ErrorHandler = std::function<void(const Error&)>;

class PluginContext {
 public:
  virtual ~PluginContext() = default;
  virtual std::string AccessToken() = 0;
  virtual std::string ApiEndpoint() = 0;
  virtual std::string ApiVersion() = 0;
  virtual std::string AuthenticationEndpoint() = 0;
  virtual Organization CurrentOrg() = 0;
  virtual Space CurrentSpace() = 0;
  virtual std::string DopplerEndpoint() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasOrganization() = 0;
  virtual bool HasSpace() = 0;
  virtual bool IsLoggedIn() = 0;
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

std::unique_ptr<PluginContext> NewPluginContext(const std::string& pluginName);

}  // namespace qc
