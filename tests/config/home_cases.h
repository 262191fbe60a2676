// The home-directory cases of both builds: the four variables a home may come from, set or
// unset as each case says, and the home the plug-in should find. The order the variables count
// in is the platform's, in locations_<platform>_test.cpp.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/locations.h"
#include "config_test_env.h"

namespace qc::testenv {

struct HomeCase {
  const char* name;
  std::optional<std::string> drive, path, home, profile;
  std::string want;
};

inline void ExpectHomeDirs(const std::vector<HomeCase>& cases) {
  for (const HomeCase& c : cases) {
    ScopedEnv env{{"HOMEDRIVE", c.drive}, {"HOMEPATH", c.path}, {"HOME", c.home}, {"USERPROFILE", c.profile}};
    EXPECT_EQ(UserHomeDir(), c.want) << c.name;
  }
}

}  // namespace qc::testenv
