// The host configuration reader: login state from the Cloud Foundry CLI configuration file and
// host settings from the host CLI's own file, behind one interface.
#pragma once

#include <string>
#include <vector>

#include "config/cf_records.h"

namespace qc {

// The result of a lookup by name; `found` tells a missing repository from one whose fields are
// empty.
struct PluginRepoLookup {
  qc::PluginRepo repo;
  bool found = false;
};

// Results are returned by value, so they stay valid when the configuration changes later. No
// method is const, which lets an implementation load its files while answering, and no signature
// carries an error.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual std::string AccessToken() = 0;
  virtual std::string ApiEndpoint() = 0;
  virtual std::string ApiVersion() = 0;
  virtual std::string AuthenticationEndpoint() = 0;
  virtual std::string CliDownloadPage() = 0;
  virtual std::string CliInfoEndpoint() = 0;
  virtual std::string CliLatestVersion() = 0;
  virtual std::string DopplerEndpoint() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasOrganization() = 0;
  virtual bool HasSpace() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual bool IsMinCliVersion(const std::string& version) = 0;
  virtual std::string LoggregatorEndpoint() = 0;
  virtual std::string MinCliVersion() = 0;
  virtual std::string MinRecommendedCliVersion() = 0;
  // The type needs its "qc::" here because the method of the same name hides it inside the class;
  // the same goes for PluginRepo and SpaceFields.
  virtual qc::OrganizationFields OrganizationFields() = 0;
  virtual PluginRepoLookup PluginRepo(const std::string& name) = 0;
  virtual std::vector<qc::PluginRepo> PluginRepos() = 0;
  virtual std::string RefreshToken() = 0;
  virtual qc::SpaceFields SpaceFields() = 0;
  virtual std::string UaaEndpoint() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserGuid() = 0;
  virtual std::string Username() = 0;
};

}  // namespace qc
