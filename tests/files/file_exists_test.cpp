/*
 * Checks that a directory counts as existing just as a file does, and that a path leading through
 * a regular file gives false.
 */
#include <gtest/gtest.h>

#include "config_test_env.h"
#include "files/file_exists.h"

namespace qc {
namespace {

TEST(FileExists, TrueForFilesAndDirectoriesFalseOtherwise) {
  testenv::TempDir dir;
  testenv::WriteFile(dir / "f", "x");
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_TRUE(FileExists(dir / "f"));
  EXPECT_FALSE(FileExists(dir / "missing"));
  EXPECT_FALSE(FileExists(dir / "f/below-a-file"));
}

}  // namespace
}  // namespace qc
