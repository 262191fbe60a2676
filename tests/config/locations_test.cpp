#include "config/locations.h"

#include <gtest/gtest.h>

#include "config_test_env.h"

namespace qc {
namespace {

using testenv::ScopedEnv;

struct HomeCase {
  const char* name;
  std::optional<std::string> drive, path, home, profile;
  std::string want;
};

// On POSIX systems HOME comes first, as for every POSIX program; the desktop variables only
// stand in for it.
TEST(Locations, HomeFollowsHomeThenDriveThenProfile) {
  const std::vector<HomeCase> cases = {
      {"home before drive and path", "C:", "/Users/ann", "/home/h", "/profile", "/home/h"},
      {"drive and path when home is empty", "C:", "/Users/ann", "", "/profile", "C:/Users/ann"},
      {"drive alone, profile not consulted", "C:", std::nullopt, std::nullopt, "/profile", "C:"},
      {"path alone", std::nullopt, "/Users/ann", std::nullopt, "/profile", "/Users/ann"},
      {"profile last", "", "", "", "/profile", "/profile"},
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const HomeCase& c : cases) {
    ScopedEnv env{{"HOMEDRIVE", c.drive}, {"HOMEPATH", c.path}, {"HOME", c.home}, {"USERPROFILE", c.profile}};
    EXPECT_EQ(UserHomeDir(), c.want) << c.name;
  }
}

TEST(Locations, ConfigDirectoryAndPluginDirectories) {
  ScopedEnv env{{"HOMEDRIVE", std::nullopt}, {"HOMEPATH", std::nullopt}, {"HOME", "/home/ann/"},
                {"USERPROFILE", std::nullopt}, {"HALCYRA_HOME", std::nullopt}, {"CF_HOME", std::nullopt}};
  EXPECT_EQ(ConfigDir(), "/home/ann/.halcyra");
  EXPECT_EQ(ConfigFilePath(), "/home/ann/.halcyra/config.json");
  EXPECT_EQ(PluginRepoDir(), "/home/ann/.halcyra/plugins");
  EXPECT_EQ(PluginDir("Qel-Containers"), "/home/ann/.halcyra/plugins/Qel-Containers");
  EXPECT_EQ(PluginDir(""), PluginRepoDir());
  EXPECT_EQ(CfConfigFilePath(), "/home/ann/.cf/config.json");

  env.set("HALCYRA_HOME", "/opt/hx");
  env.set("CF_HOME", "/opt/cf");
  EXPECT_EQ(ConfigDir(), "/opt/hx/.halcyra");
  EXPECT_EQ(CfConfigFilePath(), "/opt/cf/.cf/config.json");

  // Empty overrides count as unset.
  env.set("HALCYRA_HOME", "");
  env.set("CF_HOME", "");
  EXPECT_EQ(ConfigDir(), "/home/ann/.halcyra");
  EXPECT_EQ(CfConfigFilePath(), "/home/ann/.cf/config.json");

  env.set("HOME", std::nullopt);
  EXPECT_EQ(ConfigDir(), ".halcyra");
}

}  // namespace
}  // namespace qc
