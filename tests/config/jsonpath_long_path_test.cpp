// Paths with segments far longer than any real one are read and refused like short ones,
// without exhausting the stack.
#include <gtest/gtest.h>

#include <string>

#include "config/jsonpath.h"

namespace qc::jsonpath {
namespace {

TEST(JsonPathLongSegment, ReadsWritesAndRefusesLikeAShortOne) {
  const std::string key(1000000, 'k');
  Value tree = {{key, {{"inner", 1}}}};

  Result<Value> got = Get(tree, key + ".inner");
  ASSERT_FALSE(got.error.has_value()) << got.error->message;
  EXPECT_EQ(got.value, 1);
  EXPECT_FALSE(Set(tree, key + ".inner", 2).has_value());
  EXPECT_EQ(tree[key]["inner"], 2);

  struct Case {
    std::string path;
    ErrorKind kind;
  };
  const Case cases[] = {
      {key + "x", PathNotFoundErr.kind},
      {key + " x", InvalidPathErr.kind},                                 // a blank inside a key
      {"list[" + std::string(1000000, '7') + "]", InvalidPathErr.kind},  // an index beyond 64 bits
      {"list[" + key + "]", InvalidPathErr.kind},                        // neither an index nor "*"
      {"list[" + key, InvalidPathErr.kind},                              // unclosed bracket
      {key + "[0]", PathTypeNotMatchedErr.kind},                         // an index into an object
  };
  for (const Case& c : cases) {
    Result<Value> r = Get(tree, c.path);
    ASSERT_TRUE(r.error.has_value()) << c.path.substr(0, 20);
    EXPECT_EQ(r.error->kind, c.kind) << c.path.substr(0, 20);
  }
}

}  // namespace
}  // namespace qc::jsonpath
