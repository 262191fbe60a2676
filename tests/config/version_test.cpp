/*
 * Checks CompareVersion against a table of version pairs and the sign expected for each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/version.h"

namespace qc {
namespace {

struct VersionCase {
  std::string v1, v2;
  int want;
};

// Only a component that is exactly "0" is dropped from the end: "1.0" equals "1", but the "00" of
// "1.00" stays and makes it the greater.
TEST(CompareVersion, ComparesComponentsAsTextIgnoringTrailingZeros) {
  const std::vector<VersionCase> cases = {
      {"1.2.3", "1.2.3", 0}, {"1.2", "1.2.0.0", 0}, {"1.2.0.0", "1.2", 0}, {"1.2", "1.2.1", -1}, {"0.9", "0.10", 1},
      {"1.0.1", "1.0", 1},   {"1.0.0", "1", 0},     {"1.00", "1", 1},      {"1", "10", -1},      {"", "", 0},
      {"1.0", "", 1},        {"", "0.1", -1},       {"6.40.0", "6.7", -1}, {"2.0", "10.0", 1},
  };
  for (const VersionCase& c : cases) {
    EXPECT_EQ(CompareVersion(c.v1, c.v2), c.want) << c.v1 << " vs " << c.v2;
  }
}

}  // namespace
}  // namespace qc
