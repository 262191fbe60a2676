/*
 * Runs a plug-in context against a temporary home directory, so that the host's configuration and
 * the plug-in's own settings are both read from files the test controls. Creating a context
 * touches no file; the configuration is read when a value is asked for. A read failure goes to
 * whichever error handler is set at that moment, and if the handler returns, the query carries on
 * with empty values.
 */
#include "plugin/plugin_context.h"

#include <gtest/gtest.h>

#include "config_test_env.h"
#include "support/failure.h"
#include "token_fixture.h"

namespace qc {
namespace {

using testenv::ReadFile;
using testenv::TempDir;
using testenv::WriteFile;

class ContextTest : public ::testing::Test {
 protected:
  // Declared before env, which is built from its path; in reverse order env is also destroyed
  // before the directory object.
  TempDir home;
  testenv::ScopedEnv env = testenv::HomeAt(home.path());
  std::string cfFile = home / ".cf/config.json";
};

TEST_F(ContextTest, PluginDirectoryAndSettingsFileLieUnderTheHostPluginDirectory) {
  auto context = NewPluginContext("Qel-Containers");
  const std::string dir = testenv::NativePath(home / ".halcyra/plugins/Qel-Containers");
  EXPECT_EQ(context->PluginDirectory(), dir);
  EXPECT_FALSE(std::filesystem::exists(dir));  // nothing is read or written on creation

  // The first write creates the missing directories on the way to config.json.
  ASSERT_FALSE(context->PluginConfig().Set("reg_host", "registry.example"));
  EXPECT_EQ(ReadFile(dir + "/config.json"), "{\n  \"reg_host\": \"registry.example\"\n}");
}

TEST_F(ContextTest, HostValuesComeFromTheCloudFoundryFile) {
  // User name, e-mail and user id are not fields of the configuration file; the context takes them
  // from the claims inside this token.
  const std::string token = testenv::MakeToken(R"({"user_name":"ann","email":"a@x","user_id":"u"})");
  WriteFile(cfFile, R"({"ConfigVersion": 3, "Target": "https://api.example", "ApiVersion": "2.1",
      "AccessToken": ")" +
                        token + R"(", "RefreshToken": "r", "LoggregatorEndPoint": "wss://loggregator.x",
      "OrganizationFields": {"Guid": "o", "Name": "org", "QuotaDefinition": {"guid": "q", "name": "paid",
        "memory_limit": 1, "instance_memory_limit": 2, "total_routes": 3, "total_services": 4,
        "non_basic_services_allowed": true}}})");
  auto context = NewPluginContext("Qel-Containers");
  EXPECT_EQ(context->ApiEndpoint(), "https://api.example");
  EXPECT_EQ(context->ApiVersion(), "2.1");
  EXPECT_EQ(context->AccessToken(), token);
  EXPECT_EQ(context->RefreshToken(), "r");
  EXPECT_EQ(context->DopplerEndpoint(), "wss://doppler.x");
  EXPECT_EQ(context->Username(), "ann");
  EXPECT_EQ(context->UserEmail(), "a@x");
  EXPECT_EQ(context->UserGuid(), "u");
  EXPECT_TRUE(context->HasAPIEndpoint());
  EXPECT_TRUE(context->IsLoggedIn());
  EXPECT_TRUE(context->HasOrganization());
  EXPECT_FALSE(context->HasSpace());

  Organization org = context->CurrentOrg();
  EXPECT_EQ(org.Guid, "o");
  EXPECT_EQ(org.Name, "org");
  EXPECT_EQ(org.QuotaDefinition.Guid, "q");
  EXPECT_EQ(org.QuotaDefinition.Name, "paid");
  // The four limits are 1 to 4, all different, so two fields swapped in the mapping would show.
  EXPECT_EQ(org.QuotaDefinition.MemoryLimit, 1);
  EXPECT_EQ(org.QuotaDefinition.InstanceMemoryLimit, 2);
  EXPECT_EQ(org.QuotaDefinition.RoutesLimit, 3);
  EXPECT_EQ(org.QuotaDefinition.ServicesLimit, 4);
  EXPECT_TRUE(org.QuotaDefinition.NonBasicServicesAllowed);

  // The file has no space entry, so the result is an empty Space and not an error.
  Space space = context->CurrentSpace();
  EXPECT_EQ(space.Guid, "");
  EXPECT_EQ(space.Name, "");
}

TEST_F(ContextTest, ConfigurationErrorsGoThroughTheCurrentHandler) {
  std::filesystem::create_directories(cfFile);  // unreadable as a file

  // Default: the error ends the command.
  try {
    // The throw comes from the query, since creation reads nothing.
    NewPluginContext("Qel-Containers")->IsLoggedIn();
    ADD_FAILURE() << "no failure";
  } catch (const CommandFailure& f) {
    EXPECT_EQ(f.message().rfind("Configuration error: ", 0), 0u) << f.message();
    EXPECT_NE(f.message().find(testenv::NativePath(cfFile)), std::string::npos) << f.message();
  }

  // A replacement handler set after creation receives it.
  auto recording = NewPluginContext("Qel-Containers");
  std::vector<std::string> seen;
  // The handler keeps a reference to seen, so seen has to be alive whenever this context is
  // queried.
  recording->SetErrorHandler([&](const Error& e) { seen.push_back(e.message); });
  EXPECT_FALSE(recording->HasAPIEndpoint());
  // One failing query reports once, not once for each value it looks at.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].rfind("Configuration error: ", 0), 0u);

  // An empty handler drops it; the values read as empty.
  auto quiet = NewPluginContext("Qel-Containers");
  quiet->SetErrorHandler(nullptr);
  EXPECT_FALSE(quiet->IsLoggedIn());
  EXPECT_EQ(quiet->ApiEndpoint(), "");
}

}  // namespace
}  // namespace qc
