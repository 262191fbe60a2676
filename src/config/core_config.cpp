/*
 * Answers configuration queries from two files and saves changes to them. Host settings go through
 * readHost and writeHost, which take the lock, make sure the file is loaded and then run a small
 * function on the record; login values go through Read and Update of the Cloud Foundry reader in
 * the same way. A setter saves the whole record before it returns. No method here holds one file's
 * lock while asking for the other's, and methods that build on other getters take no lock
 * themselves.
 */
#include "config/core_config.h"

#include "files/file_io.h"
#include "config/locations.h"
#include "config/token_claims.h"
#include "config/version.h"

namespace qc {

// The handler is copied, not moved, into onError because the Cloud Foundry reader needs it as
// well; both files report to the same handler.
coreConfig::coreConfig(const std::string& filepath, const std::string& cfPath, ErrorHandler errHandler)
    : onError(errHandler), persistor(filepath), cf(cfPath, errHandler) {}

std::unique_ptr<coreConfig> NewCoreConfig(ErrorHandler errHandler) {
  return NewCoreConfigFromPath(ConfigFilePath(), std::move(errHandler));
}

std::unique_ptr<coreConfig> NewCoreConfigFromPath(const std::string& filepath, ErrorHandler errHandler) {
  return std::make_unique<coreConfig>(filepath, CfConfigFilePath(), std::move(errHandler));
}

void coreConfig::report(const Error& err) {
  // Without a handler the error is dropped, and the caller goes on with the record as it stands.
  if (onError) onError(err);
}

// ---- the host file ----

MaybeError coreConfig::loadHost() {
  json::SortedJson doc;
  MaybeError err = persistor.Load(doc);
  // When the file does not exist yet, it is created from the record's initial values, and only a
  // failure to save counts as an error.
  if (err && err->kind == ErrorKind::kNotExist) return persistor.Save(data.ToJson());
  if (err) return err;
  return data.FromJson(doc, persistor.filePath());
}

// Called with `lock` held, shared or exclusive. call_once makes one of several simultaneous
// readers load while the rest wait, and only that one reports a failure; later calls do not try
// again. The handler runs under the lock, so it must not call a host getter or setter of this
// object.
void coreConfig::ensureHostLoaded() {
  MaybeError err;
  std::call_once(initOnce, [&] { err = loadHost(); });
  if (err) report(*err);
}

// The `auto` return type drops references, so callers get a copy made while the lock is held. A
// function passed here must not return a pointer or view into the record, which another thread may
// change once the lock is gone.
template <class F>
auto coreConfig::readHost(F&& f) {
  std::shared_lock guard(lock);
  ensureHostLoaded();
  return f(static_cast<const HalcyraConfigData&>(data));
}

// The load has to come before the change: otherwise the save would replace the file with initial
// values plus this one change. Saving under the exclusive lock keeps the file in the order of the
// changes. The file is saved even when `f` changed nothing.
template <class F>
void coreConfig::writeHost(F&& f) {
  std::unique_lock guard(lock);
  ensureHostLoaded();
  f(data);
  if (MaybeError err = persistor.Save(data.ToJson())) report(*err);
}

// The default is filled in on reading and not stored, so an empty value in the file stays empty.
std::string coreConfig::CliDownloadPage() {
  return readHost([](const HalcyraConfigData& d) {
    return d.CliDownloadPage.empty() ? DefaultCliDownloadPage() : d.CliDownloadPage;
  });
}

std::string coreConfig::CliInfoEndpoint() {
  return readHost([](const HalcyraConfigData& d) {
    return d.CliInfoEndpoint.empty() ? DefaultCliInfoEndpoint() : d.CliInfoEndpoint;
  });
}

std::string coreConfig::CliLatestVersion() {
  return readHost([](const HalcyraConfigData& d) { return d.CliLatestVersion; });
}

std::string coreConfig::MinCliVersion() {
  return readHost([](const HalcyraConfigData& d) { return d.MinCliVersion; });
}

std::string coreConfig::MinRecommendedCliVersion() {
  return readHost([](const HalcyraConfigData& d) { return d.MinRecommendedCliVersion; });
}

// An equal version passes, since the comparison then gives 0. MinCliVersion takes the lock itself,
// so this method must not hold it.
bool coreConfig::IsMinCliVersion(const std::string& version) { return CompareVersion(version, MinCliVersion()) >= 0; }

PluginRepoLookup coreConfig::PluginRepo(const std::string& name) {
  return readHost([&](const HalcyraConfigData& d) {
    // The type needs its qc:: prefix because the method of the same name hides it inside the
    // class. With duplicate names the first entry wins; no match gives a default-made lookup.
    for (const qc::PluginRepo& repo : d.PluginRepos) {
      if (EqualFold(repo.Name, name)) return PluginRepoLookup{repo, true};
    }
    return PluginRepoLookup{};
  });
}

std::vector<qc::PluginRepo> coreConfig::PluginRepos() {
  return readHost([](const HalcyraConfigData& d) { return d.PluginRepos; });
}

void coreConfig::SetCliInfoEndpoint(const std::string& endpoint) {
  writeHost([&](HalcyraConfigData& d) { d.CliInfoEndpoint = endpoint.empty() ? DefaultCliInfoEndpoint() : endpoint; });
}

void coreConfig::SetCliDownloadPage(const std::string& page) {
  writeHost([&](HalcyraConfigData& d) { d.CliDownloadPage = page.empty() ? DefaultCliDownloadPage() : page; });
}

void coreConfig::SetCliLatestVersion(const std::string& version) {
  writeHost([&](HalcyraConfigData& d) { d.CliLatestVersion = version; });
}

void coreConfig::SetMinCliVersion(const std::string& version) {
  writeHost([&](HalcyraConfigData& d) { d.MinCliVersion = version; });
}

void coreConfig::SetMinRecommendedCliVersion(const std::string& version) {
  writeHost([&](HalcyraConfigData& d) { d.MinRecommendedCliVersion = version; });
}

void coreConfig::SetPluginRepo(const qc::PluginRepo& repo) {
  writeHost([&](HalcyraConfigData& d) { d.PluginRepos.push_back(repo); });
}

void coreConfig::UnSetPluginRepo(const std::string& name) {
  writeHost([&](HalcyraConfigData& d) {
    for (auto it = d.PluginRepos.begin(); it != d.PluginRepos.end(); ++it) {
      if (EqualFold(it->Name, name)) {
        // Erasing invalidates the iterator, so the function must return at once. With two entries
        // of one name, the second stays and is the one PluginRepo finds next.
        d.PluginRepos.erase(it);
        return;
      }
    }
  });
}

// ---- login values, from the Cloud Foundry file ----

std::string coreConfig::AccessToken() {
  // The lambda returns the string by value, so the caller's copy stays valid after the shared lock
  // is released; the other login getters work the same way.
  return cf.Read([](const CfConfigData& d) { return d.AccessToken; });
}

// The file stores the API endpoint under the name Target.
std::string coreConfig::ApiEndpoint() {
  return cf.Read([](const CfConfigData& d) { return d.Target; });
}

std::string coreConfig::ApiVersion() {
  return cf.Read([](const CfConfigData& d) { return d.ApiVersion; });
}

std::string coreConfig::AuthenticationEndpoint() {
  return cf.Read([](const CfConfigData& d) { return d.AuthorizationEndpoint; });
}

std::string coreConfig::LoggregatorEndpoint() {
  return cf.Read([](const CfConfigData& d) { return d.LoggregatorEndPoint; });
}

std::string coreConfig::DopplerEndpoint() {
  return cf.Read([](const CfConfigData& d) {
    // Derived from the loggregator address by replacing the first "loggregator" in it:
    // "loggregator.h:443" gives "doppler.h:443". An address without that word, or an empty one, is
    // returned unchanged.
    std::string endpoint = d.LoggregatorEndPoint;
    size_t at = endpoint.find("loggregator");
    if (at != std::string::npos) endpoint.replace(at, std::string_view("loggregator").size(), "doppler");
    return endpoint;
  });
}

std::string coreConfig::UaaEndpoint() {
  return cf.Read([](const CfConfigData& d) { return d.UaaEndpoint; });
}

std::string coreConfig::RefreshToken() {
  return cf.Read([](const CfConfigData& d) { return d.RefreshToken; });
}

qc::OrganizationFields coreConfig::OrganizationFields() {
  return cf.Read([](const CfConfigData& d) { return d.OrganizationFields; });
}

qc::SpaceFields coreConfig::SpaceFields() {
  return cf.Read([](const CfConfigData& d) { return d.SpaceFields; });
}

bool coreConfig::HasAPIEndpoint() {
  // Both values are needed: a target stored without its API version counts as no endpoint.
  return cf.Read([](const CfConfigData& d) { return !d.Target.empty() && !d.ApiVersion.empty(); });
}

// Tests only that a token is stored; the token is neither decoded nor checked for expiry.
bool coreConfig::IsLoggedIn() {
  return cf.Read([](const CfConfigData& d) { return !d.AccessToken.empty(); });
}

// Both the Guid and the Name must be set; a half-filled record counts as no organization. HasSpace
// follows the same rule.
bool coreConfig::HasOrganization() {
  return cf.Read(
      [](const CfConfigData& d) { return !d.OrganizationFields.Guid.empty() && !d.OrganizationFields.Name.empty(); });
}

bool coreConfig::HasSpace() {
  return cf.Read([](const CfConfigData& d) { return !d.SpaceFields.Guid.empty() && !d.SpaceFields.Name.empty(); });
}

// The claims are decoded from the stored token on each call and not cached, so after
// SetAccessToken these three methods answer for the new token. Decoding works on a copy, outside
// the lock.
std::string coreConfig::Username() { return DecodeTokenClaims(AccessToken()).UserName; }
std::string coreConfig::UserEmail() { return DecodeTokenClaims(AccessToken()).Email; }
std::string coreConfig::UserGuid() { return DecodeTokenClaims(AccessToken()).UserId; }

// Like the setters below, this loads the file first if needed, changes one field and rewrites
// everything under the exclusive lock, so the other fields and unknown members are kept.
void coreConfig::SetApiEndpoint(const std::string& endpoint) {
  cf.Update([&](CfConfigData& d) { d.Target = endpoint; });
}

void coreConfig::SetAuthenticationEndpoint(const std::string& endpoint) {
  cf.Update([&](CfConfigData& d) { d.AuthorizationEndpoint = endpoint; });
}

void coreConfig::SetLoggregatorEndpoint(const std::string& endpoint) {
  cf.Update([&](CfConfigData& d) { d.LoggregatorEndPoint = endpoint; });
}

void coreConfig::SetDopplerEndpoint(const std::string& endpoint) {
  cf.Update([&](CfConfigData& d) { d.DopplerEndPoint = endpoint; });
}

void coreConfig::SetUaaEndpoint(const std::string& endpoint) {
  cf.Update([&](CfConfigData& d) { d.UaaEndpoint = endpoint; });
}

void coreConfig::SetAccessToken(const std::string& token) {
  cf.Update([&](CfConfigData& d) { d.AccessToken = token; });
}

void coreConfig::SetRefreshToken(const std::string& token) {
  cf.Update([&](CfConfigData& d) { d.RefreshToken = token; });
}

// Replaces the whole record, quota included: fields left empty in `org` overwrite the stored ones.
void coreConfig::SetOrganizationFields(const qc::OrganizationFields& org) {
  cf.Update([&](CfConfigData& d) { d.OrganizationFields = org; });
}

void coreConfig::SetSpaceFields(const qc::SpaceFields& space) {
  cf.Update([&](CfConfigData& d) { d.SpaceFields = space; });
}

// One Update clears all four values with a single rewrite, so no reader sees a token gone while
// its organization is still there. Target and ApiVersion stay: afterwards IsLoggedIn,
// HasOrganization and HasSpace are false, while HasAPIEndpoint answers as before.
void coreConfig::ClearSession() {
  cf.Update([](CfConfigData& d) {
    d.AccessToken.clear();
    d.RefreshToken.clear();
    d.OrganizationFields = qc::OrganizationFields{};
    d.SpaceFields = qc::SpaceFields{};
  });
}

}  // namespace qc
