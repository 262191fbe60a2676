// The cases of the home and cache directories of both builds: the variables they may come
// from, set or unset as each case says, and the directory the plug-in should find. Which
// variables count, and in which order, is the platform's: locations_<platform>_test.cpp.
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

struct CacheCase {
  const char* name;
  std::optional<std::string> cache, home;
  std::string want;
};

// `cacheVariable` and `homeVariable` as each case says, every other variable a home may come
// from unset.
inline void ExpectCacheDirs(const char* cacheVariable, const char* homeVariable, const std::vector<CacheCase>& cases) {
  for (const CacheCase& c : cases) {
    ScopedEnv env{
        {"HOMEDRIVE", std::nullopt}, {"HOMEPATH", std::nullopt}, {"HOME", std::nullopt}, {"USERPROFILE", std::nullopt}};
    env.set(cacheVariable, c.cache);
    env.set(homeVariable, c.home);
    EXPECT_EQ(PluginCacheDir(), c.want) << c.name;
  }
}

}  // namespace qc::testenv
