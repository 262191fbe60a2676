#include "config/locations.h"

#include <gtest/gtest.h>

#include "files/path_join.h"
#include "config_test_env.h"

namespace qc {
namespace {

using testenv::ScopedEnv;

// A POSIX path in the platform's form (the backslash on Windows).
std::string native(std::string path) {
  for (char& c : path)
    if (c == '/') c = kPathSeparator;
  return path;
}

// The home given in HOME and USERPROFILE (HOMEDRIVE and HOMEPATH cleared) is the home of both
// platforms' orders.
TEST(Locations, ConfigDirectoryAndPluginDirectories) {
  ScopedEnv env{{"HOMEDRIVE", std::nullopt},   {"HOMEPATH", std::nullopt},     {"HOME", "/home/ann/"},
                {"USERPROFILE", "/home/ann/"}, {"HALCYRA_HOME", std::nullopt}, {"CF_HOME", std::nullopt}};
  EXPECT_EQ(ConfigDir(), native("/home/ann/.halcyra"));
  EXPECT_EQ(ConfigFilePath(), native("/home/ann/.halcyra/config.json"));
  EXPECT_EQ(PluginRepoDir(), native("/home/ann/.halcyra/plugins"));
  EXPECT_EQ(PluginDir("Qel-Containers"), native("/home/ann/.halcyra/plugins/Qel-Containers"));
  EXPECT_EQ(PluginDir(""), PluginRepoDir());
  EXPECT_EQ(CfConfigFilePath(), native("/home/ann/.cf/config.json"));

  env.set("HALCYRA_HOME", "/opt/hx");
  env.set("CF_HOME", "/opt/cf");
  EXPECT_EQ(ConfigDir(), native("/opt/hx/.halcyra"));
  EXPECT_EQ(CfConfigFilePath(), native("/opt/cf/.cf/config.json"));

  // Empty overrides count as unset.
  env.set("HALCYRA_HOME", "");
  env.set("CF_HOME", "");
  EXPECT_EQ(ConfigDir(), native("/home/ann/.halcyra"));
  EXPECT_EQ(CfConfigFilePath(), native("/home/ann/.cf/config.json"));

  env.set("HOME", std::nullopt);
  env.set("USERPROFILE", std::nullopt);
  EXPECT_EQ(ConfigDir(), native(".halcyra"));
}

}  // namespace
}  // namespace qc
