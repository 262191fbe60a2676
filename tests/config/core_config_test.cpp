/*
 * Checks the configuration reader against two JSON files in a temporary home: the host's own file
 * and the Cloud Foundry file. A typical test writes a file as text, builds a reader through
 * NewReader, calls getters or setters, then looks at the answers, the file's new text and the
 * errors the handler gathered. Files are loaded on first use, not when the reader is made, and
 * using one file must not create the other.
 */
#include "config/core_config.h"

#include <thread>

#include <gtest/gtest.h>

#include "build_settings.h"
#include "config_test_env.h"
#include "token_fixture.h"

namespace qc {
namespace {

using testenv::ModeOf;
using testenv::ReadFile;
using testenv::TempDir;
using testenv::WriteFile;

// A temporary home with the reader's two files inside, and a handler that records errors.
class ReaderTest : public ::testing::Test {
 protected:
  // Stays first: env and both paths are initialised from it, and members are initialised in the
  // order they are declared.
  TempDir home;
  testenv::ScopedEnv env = testenv::HomeAt(home.path());
  std::vector<Error> errors;
  std::string hostFile = home / ".halcyra/config.json";
  std::string cfFile = home / ".cf/config.json";

  // Each call gives a reader that has loaded nothing yet, over the same two paths. Errors of
  // successive readers add up in errors until a test clears it.
  std::unique_ptr<coreConfig> NewReader() {
    return NewCoreConfigFromPath(hostFile, [this](const Error& e) { errors.push_back(e); });
  }

  // Wraps member text, given without braces, in an object that starts with the version: the member
  // "Target": "x" gives {"ConfigVersion": 3, "Target": "x"}. Empty members leave out the comma,
  // which would make the JSON invalid.
  static std::string CfFile(const std::string& members, int version = 3) {
    return "{\"ConfigVersion\": " + std::to_string(version) + (members.empty() ? "" : ", ") + members + "}";
  }
};

// Relies on json::Json keeping members in file order; the expected list below is not alphabetical,
// so a sorting type would fail the comparison.
std::vector<std::string> KeysInOrder(const std::string& text) {
  std::vector<std::string> keys;
  const json::Json doc = json::Json::parse(text);
  for (const auto& item : doc.items()) keys.push_back(item.key());
  return keys;
}

// The first getter call looks for the file, finds none and writes it, which is not reported as an
// error.
TEST_F(ReaderTest, MissingCloudFoundryFileIsCreatedWithTheCommunityRepository) {
  auto reader = NewReader();
  EXPECT_FALSE(reader->IsLoggedIn());
  EXPECT_TRUE(errors.empty());
  // Modes are compared only where kPermissionBits is set: the directory and the file are for their
  // owner alone.
  if (testenv::kPermissionBits) {
    EXPECT_EQ(ModeOf(home / ".cf"), 0700u);
    EXPECT_EQ(ModeOf(cfFile), 0600u);
  }

  const std::string text = ReadFile(cfFile);
  const std::vector<std::string> order = {"ConfigVersion",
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
  EXPECT_EQ(KeysInOrder(text), order);
  auto doc = json::SortedJson::parse(text);
  EXPECT_EQ(doc["ConfigVersion"], 3);
  EXPECT_EQ(doc["Target"], "");
  EXPECT_EQ(doc["OrganizationFields"]["QuotaDefinition"].count("guid"), 0u);  // empty guid left out
  EXPECT_EQ(doc["PluginRepos"], json::SortedJson::parse(std::string(R"([{"Name":"CF-Community","Url":")") +
                                                        settings::kCfCommunityRepoUrl + "\"}]"));
  // The host's own file is not touched by login operations.
  EXPECT_FALSE(std::filesystem::exists(hostFile));
}

// One full file feeds all login getters. Guid in one object and guid in the other must both be
// found, while target must not displace Target, even though it comes later.
TEST_F(ReaderTest, LoginValuesComeFromTheCloudFoundryFile) {
  const std::string token = testenv::MakeToken(R"({"user_name":"ann","email":"ann@example.com"})");
  WriteFile(cfFile, CfFile(R"("Target": "https://api.example", "ApiVersion": "2.54.0",
      "AuthorizationEndpoint": "https://login.example", "UaaEndpoint": "https://uaa.example",
      "LoggregatorEndPoint": "wss://loggregator.example:443/loggregator",
      "DopplerEndPoint": "wss://ignored.example", "AccessToken": ")" +
                           token + R"(",
      "RefreshToken": "refresh", "target": "case variant loses to the exact key",
      "OrganizationFields": {"Guid": "o-1", "Name": "org", "QuotaDefinition": {"guid": "q-1", "name": "default",
        "memory_limit": 10240, "instance_memory_limit": -1, "total_routes": 1000, "total_services": 100,
        "non_basic_services_allowed": true}},
      "SpaceFields": {"guid": "s-1", "name": "dev"})"));
  auto reader = NewReader();
  EXPECT_EQ(reader->ApiEndpoint(), "https://api.example");
  EXPECT_EQ(reader->ApiVersion(), "2.54.0");
  EXPECT_EQ(reader->AuthenticationEndpoint(), "https://login.example");
  EXPECT_EQ(reader->UaaEndpoint(), "https://uaa.example");
  EXPECT_EQ(reader->LoggregatorEndpoint(), "wss://loggregator.example:443/loggregator");
  // Derived from the loggregator address, not read from DopplerEndPoint: only the first
  // "loggregator" becomes "doppler", so the path keeps its name.
  EXPECT_EQ(reader->DopplerEndpoint(), "wss://doppler.example:443/loggregator");
  EXPECT_EQ(reader->AccessToken(), token);
  EXPECT_EQ(reader->RefreshToken(), "refresh");
  EXPECT_EQ(reader->Username(), "ann");
  EXPECT_EQ(reader->UserEmail(), "ann@example.com");
  EXPECT_EQ(reader->UserGuid(), "");
  EXPECT_TRUE(reader->HasAPIEndpoint());
  EXPECT_TRUE(reader->IsLoggedIn());
  EXPECT_TRUE(reader->HasOrganization());
  EXPECT_TRUE(reader->HasSpace());  // member names match regardless of case
  const QuotaFields quota{"q-1", "default", 10240, -1, 1000, 100, true};
  EXPECT_EQ(reader->OrganizationFields(), (OrganizationFields{"o-1", "org", quota}));
  EXPECT_EQ(reader->SpaceFields(), (SpaceFields{"s-1", "dev"}));
  EXPECT_TRUE(errors.empty());
}

struct PresenceCase {
  const char* name;
  std::string members;
  bool endpoint, loggedIn, org, space;
  std::string doppler;
};

// An endpoint needs both target and version; an organization or a space needs both guid and name.
// A login needs the token alone, and "x" counts though it has none of a token's three parts.
TEST_F(ReaderTest, PresenceChecksNeedBothHalves) {
  const std::vector<PresenceCase> cases = {
      {"target without api version", R"("Target": "https://api.example")", false, false, false, false, ""},
      {"api version without target", R"("ApiVersion": "2")", false, false, false, false, ""},
      {"token only", R"("AccessToken": "x")", false, true, false, false, ""},
      {"org without name, space without guid", R"("OrganizationFields": {"Guid": "o"}, "SpaceFields": {"Name": "dev"})",
       false, false, false, false, ""},
      {"doppler without the word", R"("LoggregatorEndPoint": "wss://logs.example")", false, false, false, false,
       "wss://logs.example"},
  };
  for (const PresenceCase& c : cases) {
    // A reader keeps what it loaded, so each case needs a new file and a new reader.
    WriteFile(cfFile, CfFile(c.members));
    auto reader = NewReader();
    EXPECT_EQ(reader->HasAPIEndpoint(), c.endpoint) << c.name;
    EXPECT_EQ(reader->IsLoggedIn(), c.loggedIn) << c.name;
    EXPECT_EQ(reader->HasOrganization(), c.org) << c.name;
    EXPECT_EQ(reader->HasSpace(), c.space) << c.name;
    // With no "loggregator" to replace, the address comes back as it is.
    EXPECT_EQ(reader->DopplerEndpoint(), c.doppler) << c.name;
  }
  EXPECT_TRUE(errors.empty());
}

// The number 2, the string "3", 3.5 and null are all refused, so a version is neither converted
// nor rounded to 3. The other members are well formed, so the empty answers come from the version
// alone.
TEST_F(ReaderTest, OtherConfigVersionsReadAsEmptyAndStayUnchanged) {
  for (const std::string version : {"2", "\"3\"", "3.5", "null"}) {
    const std::string text = "{\"ConfigVersion\": " + version +
                             R"(, "Target": "https://api.example", "ApiVersion": "2", "AccessToken": "x"})";
    WriteFile(cfFile, text);
    auto reader = NewReader();
    EXPECT_FALSE(reader->IsLoggedIn()) << version;
    EXPECT_FALSE(reader->HasAPIEndpoint()) << version;
    EXPECT_EQ(reader->ApiEndpoint(), "") << version;
    // Compared byte for byte: reading a file of another version must not rewrite it.
    EXPECT_EQ(ReadFile(cfFile), text) << version;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(ReaderTest, UnreadableOrBrokenCloudFoundryFileIsReportedAndReadsEmpty) {
  std::filesystem::create_directories(cfFile);  // a directory cannot be read as a file
  auto reader = NewReader();
  EXPECT_FALSE(reader->IsLoggedIn());
  EXPECT_FALSE(reader->HasAPIEndpoint());  // reported once: the load happens once
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find(testenv::NativePath(cfFile)), std::string::npos) << errors[0].message;

  // The empty directory has to go before a file can take its name. The new text lacks its closing
  // brace.
  std::filesystem::remove(cfFile);
  WriteFile(cfFile, R"({"ConfigVersion": 3, "AccessToken": "x")");
  errors.clear();
  auto broken = NewReader();
  EXPECT_FALSE(broken->IsLoggedIn());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find(testenv::NativePath(cfFile)), std::string::npos) << errors[0].message;
}

// A plain file named .cf blocks both the directory and the file inside it; the reader still
// answers, as logged out.
TEST_F(ReaderTest, CloudFoundryDirectoryThatCannotBeMadeIsReported) {
  WriteFile(home / ".cf", "a file where the directory belongs");
  auto reader = NewReader();
  EXPECT_FALSE(reader->IsLoggedIn());
  EXPECT_EQ(errors.size(), 1u);
}

// Setters save at once: the file is read back while the reader is still alive. CFOnboarding stands
// for members the reader does not know and must write back unchanged.
TEST_F(ReaderTest, LoginSettersRewriteTheFileAndKeepUnknownMembers) {
  WriteFile(cfFile, CfFile(R"("Target": "https://old", "AccessToken": "t", "RefreshToken": "r",
      "SpaceFields": {"Guid": "s", "Name": "dev"}, "CFOnboarding": {"seen": true})"));
  auto reader = NewReader();
  reader->SetApiEndpoint("https://new");
  reader->SetDopplerEndpoint("wss://doppler.new");
  EXPECT_EQ(reader->ApiEndpoint(), "https://new");
  auto doc = json::SortedJson::parse(ReadFile(cfFile));
  EXPECT_EQ(doc["Target"], "https://new");
  EXPECT_EQ(doc["DopplerEndPoint"], "wss://doppler.new");
  EXPECT_EQ(doc["CFOnboarding"], (json::SortedJson{{"seen", true}}));

  // Ends the login but not the target: tokens and space are blanked, the endpoint stays.
  reader->ClearSession();
  EXPECT_FALSE(reader->IsLoggedIn());
  EXPECT_FALSE(reader->HasSpace());
  doc = json::SortedJson::parse(ReadFile(cfFile));
  EXPECT_EQ(doc["AccessToken"], "");
  EXPECT_EQ(doc["RefreshToken"], "");
  EXPECT_EQ(doc["SpaceFields"], (json::SortedJson{{"Guid", ""}, {"Name", ""}}));
  EXPECT_EQ(doc["Target"], "https://new");
  EXPECT_TRUE(errors.empty());
}

TEST_F(ReaderTest, MissingHostFileIsCreatedWithTheDefaults) {
  auto reader = NewReader();
  EXPECT_EQ(reader->CliInfoEndpoint(), settings::kHostDefaultRepoUrl);
  EXPECT_EQ(reader->CliDownloadPage(), settings::kHostDefaultAuthUrl);
  EXPECT_EQ(reader->MinCliVersion(), "");
  EXPECT_TRUE(errors.empty());
  if (testenv::kPermissionBits) {
    EXPECT_EQ(ModeOf(home / ".halcyra"), 0700u);
    EXPECT_EQ(ModeOf(hostFile), 0600u);
  }
  // The exact text is pinned, with member order, two-space indent, null for no repositories and no
  // newline at the end.
  EXPECT_EQ(ReadFile(hostFile), std::string("{\n  \"CliInfoEndpoint\": \"") + settings::kHostDefaultRepoUrl +
                                    "\",\n  \"CliDownloadPage\": \"" + settings::kHostDefaultAuthUrl +
                                    "\",\n  \"CliLatestVersion\": \"\",\n  \"MinCliVersion\": \"\",\n"
                                    "  \"MinRecommendedCliVersion\": \"\",\n  \"PluginRepos\": null\n}");
  // Host-file operations leave the Cloud Foundry file alone.
  EXPECT_FALSE(std::filesystem::exists(cfFile));
}

// An empty CliInfoEndpoint counts as unset and gives the default. Two repositories whose names
// differ only in case show which one a lookup regardless of case picks: the first.
TEST_F(ReaderTest, HostFileValuesAndRepositories) {
  WriteFile(hostFile, R"({"CliInfoEndpoint": "", "CliDownloadPage": "https://dl.example", "MinCliVersion": "6.7",
      "CliLatestVersion": "7.0", "PluginRepos": [{"Name": "Main", "Url": "https://a"}, {"Name": "main", "Url": "https://b"}],
      "Extra": [1, 2]})");
  auto reader = NewReader();
  EXPECT_EQ(reader->CliInfoEndpoint(), settings::kHostDefaultRepoUrl);
  EXPECT_EQ(reader->CliDownloadPage(), "https://dl.example");
  EXPECT_EQ(reader->CliLatestVersion(), "7.0");

  PluginRepoLookup found = reader->PluginRepo("MAIN");
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.repo, (PluginRepo{"Main", "https://a"}));
  EXPECT_FALSE(reader->PluginRepo("other").found);

  const std::vector<std::pair<std::string, bool>> versions = {
      {"6.7", true}, {"6.7.0", true}, {"6.10", false}, {"7", true}, {"6.6.9", false}};
  for (const auto& [version, passes] : versions) EXPECT_EQ(reader->IsMinCliVersion(version), passes) << version;

  // Setting appends even when the name is taken, and unsetting removes only the first match
  // regardless of case: Main a, main b, Main c becomes main b, Main c.
  reader->SetPluginRepo(PluginRepo{"Main", "https://c"});
  reader->UnSetPluginRepo("mAIN");
  EXPECT_EQ(reader->PluginRepos(), (std::vector<PluginRepo>{{"main", "https://b"}, {"Main", "https://c"}}));
  reader->SetCliInfoEndpoint("");
  reader->SetMinCliVersion("");
  // Without a minimum even 0.0.1 passes.
  EXPECT_TRUE(reader->IsMinCliVersion("0.0.1"));

  auto doc = json::SortedJson::parse(ReadFile(hostFile));
  // Setting an empty address stored the default and not an empty string.
  EXPECT_EQ(doc["CliInfoEndpoint"], settings::kHostDefaultRepoUrl);
  EXPECT_EQ(doc["PluginRepos"].size(), 2u);
  EXPECT_EQ(doc["Extra"], json::SortedJson::array({1, 2}));
  EXPECT_TRUE(errors.empty());
}

// Three kinds of damage: no JSON, JSON that is not an object, and a member of the wrong type. Each
// is reported once although two getters run, and the file keeps its text.
TEST_F(ReaderTest, BrokenHostFileIsReportedOnceAndDefaultsServe) {
  const std::vector<std::string> broken = {"{not json", "[1, 2]", R"({"MinCliVersion": 6, "CliLatestVersion": "7"})"};
  for (const std::string& text : broken) {
    WriteFile(hostFile, text);
    errors.clear();
    auto reader = NewReader();
    EXPECT_EQ(reader->CliInfoEndpoint(), settings::kHostDefaultRepoUrl) << text;
    EXPECT_EQ(reader->MinCliVersion(), "") << text;
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_NE(errors[0].message.find(hostFile), std::string::npos) << errors[0].message;
    EXPECT_EQ(ReadFile(hostFile), text);
  }
  // Members of the right type are still taken.
  EXPECT_EQ(NewReader()->CliLatestVersion(), "7");
}

// Eight threads share one reader that has loaded nothing yet, and each asks for a value from both
// files, so either load can be raced.
TEST_F(ReaderTest, ConcurrentFirstReadsLoadOnce) {
  WriteFile(cfFile, CfFile(R"("Target": "https://api.example", "ApiVersion": "2")"));
  WriteFile(hostFile, R"({"MinCliVersion": "6.7"})");
  auto reader = NewReader();
  std::vector<std::thread> threads;
  // int and not bool: vector<bool> packs its elements into shared words, so threads writing
  // neighbouring ones would race.
  std::vector<int> ok(8, 0);
  for (size_t i = 0; i < ok.size(); ++i) {
    threads.emplace_back([&, i] { ok[i] = reader->HasAPIEndpoint() && reader->MinCliVersion() == "6.7"; });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, std::vector<int>(8, 1));
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace qc
