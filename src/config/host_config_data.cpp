/*
 * Converts the host CLI's configuration record to and from JSON without losing members it does not
 * know. FromJson sorts each member of the document into a typed field or into Unknown, and ToJson
 * writes the typed fields first and then Unknown. Both rely on the list of known names, so a new
 * field has to be added to that list, to FromJson and to ToJson.
 */
#include "config/host_config_data.h"

#include "build_settings.h"
#include "support/text_forms.h"

namespace qc {
namespace {

bool isHostConfigKey(std::string_view key) {
  static constexpr const char* kKnown[] = {"CliInfoEndpoint", "CliDownloadPage",          "CliLatestVersion",
                                           "MinCliVersion",   "MinRecommendedCliVersion", "PluginRepos"};
  for (const char* known : kKnown) {
    // Case is ignored, so "pluginrepos" counts as known and does not end up in Unknown.
    if (EqualFold(key, known)) return true;
  }
  return false;
}

}  // namespace

std::string DefaultCliInfoEndpoint() { return settings::kHostDefaultRepoUrl; }
std::string DefaultCliDownloadPage() { return settings::kHostDefaultAuthUrl; }

json::Json HalcyraConfigData::ToJson() const {
  json::Json j = json::Json::object();
  j["CliInfoEndpoint"] = CliInfoEndpoint;
  j["CliDownloadPage"] = CliDownloadPage;
  j["CliLatestVersion"] = CliLatestVersion;
  j["MinCliVersion"] = MinCliVersion;
  j["MinRecommendedCliVersion"] = MinRecommendedCliVersion;
  j["PluginRepos"] = qc::ToJson(PluginRepos);
  // Cannot overwrite a field set above as long as Unknown was filled by FromJson, which keeps
  // known names out of it.
  for (const auto& [key, value] : Unknown.items()) j[key] = json::Json(value);
  return j;
}

MaybeError HalcyraConfigData::FromJson(const json::SortedJson& doc, const std::string& source) {
  // A null document changes nothing and is no error.
  if (doc.is_null()) return std::nullopt;
  if (!doc.is_object()) return Error(Textf("%s: the configuration is not a JSON object", {source}), ErrorKind::kJson);
  std::string badKey;
  auto text = [&](const char* key, std::string& field) {
    // Only the first bad member is remembered for the message; reading goes on, so the later
    // members are still taken.
    if (!ReadMember(doc, key, field) && badKey.empty()) badKey = key;
  };
  text("CliInfoEndpoint", CliInfoEndpoint);
  text("CliDownloadPage", CliDownloadPage);
  text("CliLatestVersion", CliLatestVersion);
  text("MinCliVersion", MinCliVersion);
  text("MinRecommendedCliVersion", MinRecommendedCliVersion);
  // A missing or null list leaves PluginRepos as it is.
  if (const json::SortedJson* repos = json::Member(doc, "PluginRepos"); repos && !repos->is_null()) {
    if (repos->is_array()) {
      qc::FromJson(*repos, PluginRepos);
    } else if (badKey.empty()) {
      badKey = "PluginRepos";
    }
  }
  for (const auto& [key, value] : doc.items()) {
    if (!isHostConfigKey(key)) Unknown[key] = value;
  }
  if (!badKey.empty())
    return Error(Textf("%s: the value of %q has the wrong type", {source, badKey}), ErrorKind::kJson);
  return std::nullopt;
}

}  // namespace qc
