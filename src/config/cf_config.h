// The Cloud Foundry CLI configuration file: the login state (endpoints, tokens, targeted
// organization and space). Loaded lazily once, guarded by its own reader-writer lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "config/cf_records.h"
#include "config/error_handler.h"
#include "support/json.h"

namespace qc {

// The only configuration version this reader understands; any other reads as empty.
inline constexpr int64_t kCfConfigVersion = 3;

struct CfConfigData {
  int64_t ConfigVersion = 0;
  std::string Target;
  std::string ApiVersion;
  std::string AuthorizationEndpoint;
  std::string LoggregatorEndPoint;
  std::string DopplerEndPoint;
  std::string UaaEndpoint;
  std::string AccessToken;
  std::string RefreshToken;
  qc::OrganizationFields OrganizationFields;
  qc::SpaceFields SpaceFields;
  bool SSLDisabled = false;
  uint64_t AsyncTimeout = 0;
  std::string Trace;
  std::string ColorEnabled;
  std::string Locale;
  std::vector<PluginRepo> PluginRepos;
  std::string MinCliVersion;
  std::string MinRecommendedCliVersion;
  // Members this reader does not know, kept so that a rewrite does not drop them.
  json::SortedJson Unknown = json::SortedJson::object();

  // The file's JSON form: the fields above in order, then the unknown members.
  json::Json ToJson() const;
  // Sets the fields the object names; keeps the others.
  void FromJson(const json::SortedJson& obj);
};

// The file's record for a look ahead of time: read and parsed only, nothing created, written
// or reported (the reader below does all that when the command gets to it). Nothing when the
// file is missing, unreadable, not JSON or of another version.
std::optional<CfConfigData> PeekCfConfig(const std::string& path);

class CfConfigReader {
 public:
  // Nothing is read here (not even whether the file exists): a reader whose file is missing
  // when it is first loaded starts with the community plug-in repository entry.
  CfConfigReader(std::string path, ErrorHandler onError);

  // Calls `f` with the record under the shared lock, loading the file first if needed.
  template <class F>
  auto Read(F&& f) {
    std::shared_lock lock(mutex_);
    ensureLoaded();
    return f(static_cast<const CfConfigData&>(data_));
  }

  // Changes the record under the exclusive lock and rewrites the file; a write error goes to
  // the error handler.
  template <class F>
  void Update(F&& f) {
    std::unique_lock lock(mutex_);
    ensureLoaded();
    f(data_);
    if (MaybeError err = write()) report(*err);
  }

  const std::string& path() const { return path_; }

 private:
  void ensureLoaded();
  MaybeError load();
  MaybeError write();
  void report(const Error& err);

  std::string path_;
  ErrorHandler onError_;
  std::once_flag loadOnce_;
  std::shared_mutex mutex_;
  CfConfigData data_;
};

}  // namespace qc
