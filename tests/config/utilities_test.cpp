/*
 * Checks the order CompareVersion gives two version texts and FileExists on a small temporary
 * tree.
 */
#include <gtest/gtest.h>

#include "config/file_exists.h"
#include "config/version.h"
#include "config_test_env.h"

namespace qc {
namespace {

struct VersionCase {
  std::string v1, v2;
  int want;
};

// Components compare as text: "9" sorts after "10", so 0.9 counts as newer than 0.10.
TEST(CompareVersion, ComparesComponentsAsTextIgnoringTrailingZeros) {
  const std::vector<VersionCase> cases = {
      {"1.2.3", "1.2.3", 0},  {"1.2", "1.2.0.0", 0}, {"1.2.0.0", "1.2", 0}, {"1.2", "1.2.1", -1},
      {"0.9", "0.10", 1},     {"1.0.1", "1.0", 1},   {"1.0.0", "1", 0},     {"1.00", "1", 1},
      {"1", "10", -1},        {"", "", 0},           {"1.0", "", 1},        {"", "0.1", -1},
      {"6.40.0", "6.7", -1},  {"2.0", "10.0", 1},
  };
  for (const VersionCase& c : cases) {
    EXPECT_EQ(CompareVersion(c.v1, c.v2), c.want) << c.v1 << " vs " << c.v2;
  }
}

TEST(FileExists, TrueForFilesAndDirectoriesFalseOtherwise) {
  testenv::TempDir dir;
  testenv::WriteFile(dir / "f", "x");
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_TRUE(FileExists(dir / "f"));
  EXPECT_FALSE(FileExists(dir / "missing"));
  // "f" is a plain file, so the system reports a different error here than for a missing name; the
  // answer must still be false.
  EXPECT_FALSE(FileExists(dir / "f/below-a-file"));
}

}  // namespace
}  // namespace qc
