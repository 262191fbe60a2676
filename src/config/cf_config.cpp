/*
 * Turns the Cloud Foundry CLI's JSON file into one in-memory record and writes the whole record
 * back after a change. A load reads the text, parses it and lets FromJson fill the fields, setting
 * aside members it does not know; ToJson puts both back together for the rewrite. The reader does
 * this once, on first use, under the lock its caller already holds. The peek takes the same
 * parsing steps on a record of its own and shares no state with the reader.
 */
#include "config/cf_config.h"

#include "build_settings.h"
#include "files/file_io.h"
#include "files/path_join.h"
#include "files/persistor.h"

namespace qc {
namespace {

// Keep this list in step with ToJson and FromJson. A key decoded there but absent here would also
// land in Unknown, and ToJson, which writes Unknown last, would put the old value back over a
// changed field.
constexpr const char* kKnownKeys[] = {"ConfigVersion",
                                      "Target",
                                      "ApiVersion",
                                      "AuthorizationEndpoint",
                                      "LoggregatorEndPoint",
                                      "DopplerEndPoint",
                                      "UaaEndpoint",
                                      "AccessToken",
                                      "RefreshToken",
                                      "OrganizationFields",
                                      "SpaceFields",
                                      "SSLDisabled",
                                      "AsyncTimeout",
                                      "Trace",
                                      "ColorEnabled",
                                      "Locale",
                                      "PluginRepos",
                                      "MinCliVersion",
                                      "MinRecommendedCliVersion"};

// Case is ignored because the member lookup also accepts other spellings: "target" fills Target,
// so it must not be kept as an unknown member and written a second time beside "Target".
bool isCfConfigKey(std::string_view key) {
  for (const char* known : kKnownKeys) {
    if (EqualFold(key, known)) return true;
  }
  return false;
}

}  // namespace

json::Json CfConfigData::ToJson() const {
  json::Json j = json::Json::object();
  j["ConfigVersion"] = ConfigVersion;
  j["Target"] = Target;
  j["ApiVersion"] = ApiVersion;
  j["AuthorizationEndpoint"] = AuthorizationEndpoint;
  j["LoggregatorEndPoint"] = LoggregatorEndPoint;
  j["DopplerEndPoint"] = DopplerEndPoint;
  j["UaaEndpoint"] = UaaEndpoint;
  j["AccessToken"] = AccessToken;
  j["RefreshToken"] = RefreshToken;
  // The qc:: prefix is required: inside the class, plain ToJson finds the member function and
  // hides the free functions.
  j["OrganizationFields"] = qc::ToJson(OrganizationFields);
  j["SpaceFields"] = qc::ToJson(SpaceFields);
  j["SSLDisabled"] = SSLDisabled;
  j["AsyncTimeout"] = AsyncTimeout;
  j["Trace"] = Trace;
  j["ColorEnabled"] = ColorEnabled;
  j["Locale"] = Locale;
  j["PluginRepos"] = qc::ToJson(PluginRepos);
  j["MinCliVersion"] = MinCliVersion;
  j["MinRecommendedCliVersion"] = MinRecommendedCliVersion;
  for (const auto& [key, value] : Unknown.items()) j[key] = json::Json(value);
  return j;
}

void CfConfigData::FromJson(const json::SortedJson& obj) {
  if (!obj.is_object()) return;
  // The return value is ignored here and below, so a member of the wrong type leaves its field as
  // it was: on a new record, "Target": 5 leaves Target empty.
  ReadMember(obj, "ConfigVersion", ConfigVersion);
  ReadMember(obj, "Target", Target);
  ReadMember(obj, "ApiVersion", ApiVersion);
  ReadMember(obj, "AuthorizationEndpoint", AuthorizationEndpoint);
  ReadMember(obj, "LoggregatorEndPoint", LoggregatorEndPoint);
  ReadMember(obj, "DopplerEndPoint", DopplerEndPoint);
  ReadMember(obj, "UaaEndpoint", UaaEndpoint);
  ReadMember(obj, "AccessToken", AccessToken);
  ReadMember(obj, "RefreshToken", RefreshToken);
  if (const auto* o = json::Member(obj, "OrganizationFields"); o && o->is_object())
    qc::FromJson(*o, OrganizationFields);
  if (const auto* s = json::Member(obj, "SpaceFields"); s && s->is_object()) qc::FromJson(*s, SpaceFields);
  ReadMember(obj, "SSLDisabled", SSLDisabled);
  ReadMember(obj, "AsyncTimeout", AsyncTimeout);
  ReadMember(obj, "Trace", Trace);
  ReadMember(obj, "ColorEnabled", ColorEnabled);
  ReadMember(obj, "Locale", Locale);
  // No type check is needed here, because the list decoder itself ignores anything but an array.
  if (const auto* r = json::Member(obj, "PluginRepos")) qc::FromJson(*r, PluginRepos);
  ReadMember(obj, "MinCliVersion", MinCliVersion);
  ReadMember(obj, "MinRecommendedCliVersion", MinRecommendedCliVersion);
  for (const auto& [key, value] : obj.items()) {
    if (!isCfConfigKey(key)) Unknown[key] = value;
  }
}

std::optional<CfConfigData> PeekCfConfig(const std::string& path) {
  Result<std::string> text = ReadWholeFile(path);
  if (text.error) return std::nullopt;
  Result<json::SortedJson> doc = ParseLocalDocument(path, text.value);
  if (doc.error) return std::nullopt;
  CfConfigData data;
  data.FromJson(doc.value);
  // A document without a version leaves ConfigVersion at 0 and is turned away here like one of
  // another version.
  if (data.ConfigVersion != kCfConfigVersion) return std::nullopt;
  return data;
}

CfConfigReader::CfConfigReader(std::string path, ErrorHandler onError)
    : path_(std::move(path)), onError_(std::move(onError)) {}

// Readers holding the shared lock can arrive together; call_once lets one of them fill data_ while
// the others wait. Only the caller that ran the load sees its error, and a load that returned an
// error is not tried again. The handler runs with the lock still held, so it must not call back
// into this reader.
void CfConfigReader::ensureLoaded() {
  MaybeError err;
  std::call_once(loadOnce_, [&] { err = load(); });
  if (err) report(*err);
}

MaybeError CfConfigReader::load() {
  // A failure shows up as a read or write error below.
  static_cast<void>(MakeDirs(JoinPath({path_, ".."}), 0700));
  Result<std::string> text = ReadWholeFile(path_);
  if (text.error) {
    // A missing file is no error: the record gets its first repository entry and is written at
    // once, so the file exists from then on.
    if (text.error->kind == ErrorKind::kNotExist) {
      data_.PluginRepos.push_back(PluginRepo{"CF-Community", settings::kCfCommunityRepoUrl});
      return write();
    }
    return text.error;
  }
  Result<json::SortedJson> doc = ParseLocalDocument(path_, text.value);
  if (doc.error) {
    data_ = CfConfigData{};
    return doc.error;
  }
  data_.FromJson(doc.value);
  // Another version is not an error: everything just decoded, unknown members included, is dropped
  // and nothing is reported.
  if (data_.ConfigVersion != kCfConfigVersion) data_ = CfConfigData{};
  return std::nullopt;
}

MaybeError CfConfigReader::write() {
  // The version is stamped on every write because a new or reset record holds 0, and a file saved
  // with 0 would be read back as empty.
  data_.ConfigVersion = kCfConfigVersion;
  std::string text;
  // An exception while building the text becomes a returned error before the file is touched.
  try {
    text = json::Indented(data_.ToJson());
  } catch (const std::exception& e) {
    return Error(e.what(), ErrorKind::kJson);
  }
  // The file holds the access and refresh tokens, so the mode lets only its owner read and write
  // it.
  return WriteFileAtomically(path_, text, 0600);
}

void CfConfigReader::report(const Error& err) {
  if (onError_) onError_(err);
}

}  // namespace qc
