// Paths as POSIX systems form them: "/" alone separates.
#include "files/path_join.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qc {
namespace {

TEST(PathJoin, CleansLikeThePlatform) {
  // In "a/../../b" the first ".." cancels "a" and the second, with nothing left to cancel, stays;
  // at the root, as in "/../a", it is dropped.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "."},
      {"/", "/"},
      {"a//b///c", "a/b/c"},
      {"./a/./b/.", "a/b"},
      {"/a/b/../c", "/a/c"},
      {"a/../../b", "../b"},
      {"/../a", "/a"},
      {"a/..", "."},
      {"/home/ann/", "/home/ann"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CleanPath(in), want) << in;
}

TEST(PathJoin, SkipsEmptyPartsAndNormalises) {
  EXPECT_EQ(JoinPath({"", ".halcyra"}), ".halcyra");
  EXPECT_EQ(JoinPath({"/home/ann/", ".halcyra", "plugins", ""}), "/home/ann/.halcyra/plugins");
  EXPECT_EQ(JoinPath({"C:", "/Users/ann", ".halcyra"}), "C:/Users/ann/.halcyra");
  EXPECT_EQ(JoinPath({"/x", "..", "y"}), "/y");
  // With no part left to join the result stays empty, unlike CleanPath(""), which gives ".".
  EXPECT_EQ(JoinPath({"", ""}), "");
}

}  // namespace
}  // namespace qc
