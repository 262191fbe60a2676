// The view of the host configuration that the endpoint and login guards need; the plug-in
// context provides it.
#pragma once

namespace qc {

class ConfigChecker {
 public:
  virtual ~ConfigChecker() = default;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasOrganization() = 0;
  virtual bool HasSpace() = 0;
  virtual bool IsLoggedIn() = 0;
};

}  // namespace qc
