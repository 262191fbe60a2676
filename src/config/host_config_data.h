// The host CLI's own configuration file: version information, download page, plug-in
// repositories.
#pragma once

#include <string>
#include <vector>

#include "config/cf_records.h"
#include "support/error.h"
#include "support/json.h"

namespace qc {

// Defaults of the two addresses, used when the file holds none (or holds the empty text).
std::string DefaultCliInfoEndpoint();
std::string DefaultCliDownloadPage();

struct HalcyraConfigData {
  std::string CliInfoEndpoint = DefaultCliInfoEndpoint();
  std::string CliDownloadPage = DefaultCliDownloadPage();
  std::string CliLatestVersion;
  std::string MinCliVersion;
  std::string MinRecommendedCliVersion;
  std::vector<PluginRepo> PluginRepos;  // written as null when empty
  // Members this record does not know, kept so that a rewrite does not drop them.
  json::SortedJson Unknown = json::SortedJson::object();

  json::Json ToJson() const;
  // Sets the fields the object names and keeps the others. A document that is not an object,
  // or a member of the wrong type, gives an error naming `source`; the other members are
  // still taken.
  MaybeError FromJson(const json::SortedJson& doc, const std::string& source);
};

}  // namespace qc
