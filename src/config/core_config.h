// coreConfig: the Reader over both configuration files, with the setters that rewrite them.
// The host file is loaded once, on the first host-file operation, under `lock`; login values
// come from the Cloud Foundry reader, which has a lock and a one-time load of its own.
// Errors of either file go to the error handler, never to the caller.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "config/cf_config.h"
#include "config/error_handler.h"
#include "config/host_config_data.h"
#include "files/persistor.h"
#include "config/reader.h"

namespace qc {

class coreConfig : public Reader {
 public:
  // A reader on the host file `filepath` and the Cloud Foundry file `cfPath`; reads nothing.
  coreConfig(const std::string& filepath, const std::string& cfPath, ErrorHandler errHandler);

  std::string AccessToken() override;
  std::string ApiEndpoint() override;
  std::string ApiVersion() override;
  std::string AuthenticationEndpoint() override;
  std::string CliDownloadPage() override;
  std::string CliInfoEndpoint() override;
  std::string CliLatestVersion() override;
  std::string DopplerEndpoint() override;
  bool HasAPIEndpoint() override;
  bool HasOrganization() override;
  bool HasSpace() override;
  bool IsLoggedIn() override;
  bool IsMinCliVersion(const std::string& version) override;
  std::string LoggregatorEndpoint() override;
  std::string MinCliVersion() override;
  std::string MinRecommendedCliVersion() override;
  qc::OrganizationFields OrganizationFields() override;
  PluginRepoLookup PluginRepo(const std::string& name) override;
  std::vector<qc::PluginRepo> PluginRepos() override;
  std::string RefreshToken() override;
  qc::SpaceFields SpaceFields() override;
  std::string UaaEndpoint() override;
  std::string UserEmail() override;
  std::string UserGuid() override;
  std::string Username() override;

  // Login setters: each changes one key of the Cloud Foundry file and rewrites it.
  void SetApiEndpoint(const std::string& endpoint);
  void SetAuthenticationEndpoint(const std::string& endpoint);
  void SetLoggregatorEndpoint(const std::string& endpoint);
  void SetDopplerEndpoint(const std::string& endpoint);
  void SetUaaEndpoint(const std::string& endpoint);
  void SetAccessToken(const std::string& token);
  void SetRefreshToken(const std::string& token);
  void SetOrganizationFields(const qc::OrganizationFields& org);
  void SetSpaceFields(const qc::SpaceFields& space);
  void ClearSession();

  // Host-file setters: each changes the record and rewrites the host file.
  void SetCliInfoEndpoint(const std::string& endpoint);  // "" stores the default
  void SetCliDownloadPage(const std::string& page);      // "" stores the default
  void SetCliLatestVersion(const std::string& version);
  void SetMinCliVersion(const std::string& version);
  void SetMinRecommendedCliVersion(const std::string& version);
  void SetPluginRepo(const qc::PluginRepo& repo);  // appended, even when the name exists
  void UnSetPluginRepo(const std::string& name);   // the first match ignoring case

 private:
  template <class F>
  auto readHost(F&& f);
  template <class F>
  void writeHost(F&& f);
  void ensureHostLoaded();
  MaybeError loadHost();
  void report(const Error& err);

  std::once_flag initOnce;
  ErrorHandler onError;
  std::shared_mutex lock;
  HalcyraConfigData data;
  DiskPersistor persistor;
  CfConfigReader cf;
};

// A reader on ConfigFilePath() and the Cloud Foundry file CfConfigFilePath().
std::unique_ptr<coreConfig> NewCoreConfig(ErrorHandler errHandler);
// A reader on the host file `filepath` and the Cloud Foundry file CfConfigFilePath().
std::unique_ptr<coreConfig> NewCoreConfigFromPath(const std::string& filepath, ErrorHandler errHandler);

}  // namespace qc
