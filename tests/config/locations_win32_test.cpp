// The home directory of the Windows build.
#include <gtest/gtest.h>

#include "config/locations.h"
#include "config_test_env.h"
#include "home_cases.h"

namespace qc {
namespace {

using testenv::HomeCase;
using testenv::ScopedEnv;

// The profile's drive and path first, then the profile directory; HOME is never read.
TEST(Locations, HomeFollowsDriveAndPathThenProfile) {
  const std::vector<HomeCase> cases = {
      {"drive and path before everything", "C:", "\\Users\\ann", "Z:\\home\\h", "D:\\profile", "C:\\Users\\ann"},
      {"drive alone, profile not consulted", "C:", std::nullopt, std::nullopt, "D:\\profile", "C:"},
      {"path alone", std::nullopt, "\\Users\\ann", std::nullopt, "D:\\profile", "\\Users\\ann"},
      {"profile when drive and path are empty, HOME not read", "", "", "Z:\\home\\h", "D:\\profile", "D:\\profile"},
      {"HOME alone is not a home", std::nullopt, std::nullopt, "Z:\\home\\h", std::nullopt, ""},
  };
  testenv::ExpectHomeDirs(cases);
}

// LOCALAPPDATA counts only as an absolute path; otherwise the cache lies where Windows puts
// that folder in the profile.
TEST(Locations, CacheDirFollowsAbsoluteLocalAppDataThenHome) {
  struct Case {
    const char* name;
    std::optional<std::string> local, profile;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"LOCALAPPDATA", "C:\\Users\\ann\\AppData\\Local", "C:\\Users\\ann",
       "C:\\Users\\ann\\AppData\\Local\\qel-containers"},
      {"LOCALAPPDATA with a trailing separator", "D:\\", "C:\\Users\\ann", "D:\\qel-containers"},
      {"a network share", "\\\\srv\\ann", "C:\\Users\\ann", "\\\\srv\\ann\\qel-containers"},
      {"relative LOCALAPPDATA is ignored", "Local", "C:\\Users\\ann",
       "C:\\Users\\ann\\AppData\\Local\\qel-containers"},
      {"drive-relative LOCALAPPDATA is ignored", "C:Local", "C:\\Users\\ann",
       "C:\\Users\\ann\\AppData\\Local\\qel-containers"},
      {"unset LOCALAPPDATA", std::nullopt, "C:\\Users\\ann", "C:\\Users\\ann\\AppData\\Local\\qel-containers"},
      {"no home, no cache", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv env{{"LOCALAPPDATA", c.local}, {"USERPROFILE", c.profile}, {"HOMEDRIVE", std::nullopt},
                  {"HOMEPATH", std::nullopt}};
    EXPECT_EQ(PluginCacheDir(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace qc
