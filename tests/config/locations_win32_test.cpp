// The home and cache directories of the Windows build.
#include <gtest/gtest.h>

#include "location_cases.h"

namespace qc {
namespace {

using testenv::CacheCase;
using testenv::HomeCase;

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
  const std::vector<CacheCase> cases = {
      {"LOCALAPPDATA", "C:\\Users\\ann\\AppData\\Local", "C:\\Users\\ann",
       "C:\\Users\\ann\\AppData\\Local\\qel-containers"},
      {"LOCALAPPDATA with a trailing separator", "D:\\", "C:\\Users\\ann", "D:\\qel-containers"},
      {"a network share", "\\\\srv\\ann", "C:\\Users\\ann", "\\\\srv\\ann\\qel-containers"},
      {"relative LOCALAPPDATA is ignored", "Local", "C:\\Users\\ann", "C:\\Users\\ann\\AppData\\Local\\qel-containers"},
      {"drive-relative LOCALAPPDATA is ignored", "C:Local", "C:\\Users\\ann",
       "C:\\Users\\ann\\AppData\\Local\\qel-containers"},
      {"unset LOCALAPPDATA", std::nullopt, "C:\\Users\\ann", "C:\\Users\\ann\\AppData\\Local\\qel-containers"},
      {"no home, no cache", std::nullopt, std::nullopt, ""},
  };
  testenv::ExpectCacheDirs("LOCALAPPDATA", "USERPROFILE", cases);
}

}  // namespace
}  // namespace qc
