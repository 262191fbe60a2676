// HostPluginContext: host values from the host configuration reader, the settings store and the
// plug-in's directory, and the relay that turns configuration errors into command failures.
#include "plugin/plugin_context.h"

#include "config/core_config.h"
#include "config/locations.h"
#include "files/path_join.h"
#include "support/failure.h"
#include "support/text_forms.h"

namespace qc {
namespace {

// Host values are asked of the configuration reader on each call and not kept here. The settings
// store is separate: its failures do not pass through relay() or the installed handler.
class HostPluginContext : public PluginContext {
 public:
  // The settings path is built from pluginPath, so that member has to be initialised first. The
  // reader's callback captures `this`, so the object must stay at one address for as long as the
  // reader lives; NewPluginContext creates it on the heap.
  explicit HostPluginContext(const std::string& pluginName)
      : pluginPath(PluginDir(pluginName)),
        pluginConfig(NewPluginConfig(JoinPath({pluginPath, "config.json"}))),
        onError([](const Error& err) { throw CommandFailure::Message(err.message); }),
        coreConfig(NewCoreConfig([this](const Error& err) { relay(err); })) {}

  std::string AccessToken() override { return coreConfig->AccessToken(); }
  std::string ApiEndpoint() override { return coreConfig->ApiEndpoint(); }
  std::string ApiVersion() override { return coreConfig->ApiVersion(); }
  std::string AuthenticationEndpoint() override { return coreConfig->AuthenticationEndpoint(); }

  Organization CurrentOrg() override {
    Organization org;
    // The values are copied field by field into the plug-in's own Organization, so a field added
    // to that struct stays at its default until it is copied here too.
    org.Name = coreConfig->OrganizationFields().Name;
    org.Guid = coreConfig->OrganizationFields().Guid;
    org.QuotaDefinition.Guid = coreConfig->OrganizationFields().QuotaDefinition.Guid;
    org.QuotaDefinition.Name = coreConfig->OrganizationFields().QuotaDefinition.Name;
    org.QuotaDefinition.MemoryLimit = coreConfig->OrganizationFields().QuotaDefinition.MemoryLimit;
    org.QuotaDefinition.InstanceMemoryLimit = coreConfig->OrganizationFields().QuotaDefinition.InstanceMemoryLimit;
    org.QuotaDefinition.RoutesLimit = coreConfig->OrganizationFields().QuotaDefinition.RoutesLimit;
    org.QuotaDefinition.ServicesLimit = coreConfig->OrganizationFields().QuotaDefinition.ServicesLimit;
    org.QuotaDefinition.NonBasicServicesAllowed =
        coreConfig->OrganizationFields().QuotaDefinition.NonBasicServicesAllowed;
    return org;
  }

  Space CurrentSpace() override {
    Space space;
    space.Name = coreConfig->SpaceFields().Name;
    space.Guid = coreConfig->SpaceFields().Guid;
    return space;
  }

  std::string DopplerEndpoint() override { return coreConfig->DopplerEndpoint(); }
  bool HasAPIEndpoint() override { return coreConfig->HasAPIEndpoint(); }
  bool HasOrganization() override { return coreConfig->HasOrganization(); }
  bool HasSpace() override { return coreConfig->HasSpace(); }
  bool IsLoggedIn() override { return coreConfig->IsLoggedIn(); }
  std::string LoggregatorEndpoint() override { return coreConfig->LoggregatorEndpoint(); }
  // The store stays owned by the context, so the reference must not outlive it. The type is
  // written with qc:: because this method's name hides it inside the class.
  qc::PluginConfig& PluginConfig() override { return *pluginConfig; }
  std::string PluginDirectory() override { return pluginPath; }
  std::string RefreshToken() override { return coreConfig->RefreshToken(); }
  // The reader's callback goes through relay(), which looks up onError at each error, so a new
  // handler takes effect without rebuilding the reader.
  void SetErrorHandler(ErrorHandler handler) override { onError = std::move(handler); }
  std::string UaaEndpoint() override { return coreConfig->UaaEndpoint(); }
  std::string UserEmail() override { return coreConfig->UserEmail(); }
  std::string UserGuid() override { return coreConfig->UserGuid(); }
  std::string Username() override { return coreConfig->Username(); }

 private:
  // Hands a reader error to the handler installed at the time of the call; none drops it.
  void relay(const Error& err) {
    // Calling an empty std::function would throw std::bad_function_call, so a handler set to
    // nothing has to be caught here.
    if (!onError) return;
    // "no such file" would reach the handler as "Configuration error: no such file". The kind is
    // carried over and the original error attached as the cause, so a handler can still tell
    // failures apart by more than the text.
    onError(Error(Textf("Configuration error: %v", {err.message}), err.kind, std::make_shared<const Error>(err)));
  }

  // Declared in initialisation order: the reader's relay refers to onError.
  std::string pluginPath;
  std::unique_ptr<qc::PluginConfig> pluginConfig;
  ErrorHandler onError;
  std::unique_ptr<Reader> coreConfig;
};

}  // namespace

std::unique_ptr<PluginContext> NewPluginContext(const std::string& pluginName) {
  return std::make_unique<HostPluginContext>(pluginName);
}

}  // namespace qc
