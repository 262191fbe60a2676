// The home and cache directories of the POSIX build.
#include <gtest/gtest.h>

#include "location_cases.h"

namespace qc {
namespace {

using testenv::CacheCase;
using testenv::HomeCase;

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
  testenv::ExpectHomeDirs(cases);
}

// XDG_CACHE_HOME counts only as an absolute path; otherwise the cache lies in the home.
TEST(Locations, CacheDirFollowsAbsoluteXdgCacheHomeThenHome) {
  const std::vector<CacheCase> cases = {
      {"absolute XDG_CACHE_HOME", "/var/cache/ann", "/home/h", "/var/cache/ann/qel-containers"},
      {"relative XDG_CACHE_HOME is ignored", "cache", "/home/h", "/home/h/.cache/qel-containers"},
      {"empty XDG_CACHE_HOME", "", "/home/h", "/home/h/.cache/qel-containers"},
      {"unset XDG_CACHE_HOME", std::nullopt, "/home/h", "/home/h/.cache/qel-containers"},
      {"no home, no cache", std::nullopt, "", ""},
      {"no home but an absolute XDG_CACHE_HOME", "/c", "", "/c/qel-containers"},
  };
  testenv::ExpectCacheDirs("XDG_CACHE_HOME", "HOME", cases);
}

}  // namespace
}  // namespace qc
