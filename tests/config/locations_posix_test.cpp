// The home directory of the POSIX build.
#include <gtest/gtest.h>

#include "config/locations.h"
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

}  // namespace
}  // namespace qc
