#include "support/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

struct EncodeCase {
  std::string in;
  std::string out;
};

TEST(PercentEncoding, KeepsUnreservedAndEncodesEverythingElse) {
  const std::vector<EncodeCase> cases = {
      {"", ""},
      {"group-1.web_v2~x", "group-1.web_v2~x"},
      {"ABCxyz0189", "ABCxyz0189"},
      // Characters that would change which resource or query is addressed.
      {"../admin", "..%2Fadmin"},
      {"a/b", "a%2Fb"},
      {"name?force=true", "name%3Fforce%3Dtrue"},
      {"x&all=true", "x%26all%3Dtrue"},
      {"frag#1", "frag%231"},
      {"50%", "50%25"},
      {"a b+c", "a%20b%2Bc"},
      {"10.0.0.1:80", "10.0.0.1%3A80"},
      {"@!$'()*,;[]", "%40%21%24%27%28%29%2A%2C%3B%5B%5D"},
      {std::string("nul\0\n\x7f", 6), "nul%00%0A%7F"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"\xFF", "%FF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodePathSegment(c.in), c.out) << c.in;
    EXPECT_EQ(EncodeQueryValue(c.in), c.out) << c.in;
  }
}

// A name that a path would read as no segment, this level or the level above would address
// another resource than the one named; any other name is one encoded segment.
TEST(NameSegment, RefusesNamesThatAreNoSegmentOfTheirOwn) {
  const struct {
    std::string name;
    std::string segment;  // "<refused>" when the name is refused
  } cases[] = {
      {"", "<refused>"},      {".", "<refused>"}, {"..", "<refused>"}, {"...", "..."},
      {".hidden", ".hidden"}, {"../x", "..%2Fx"}, {"web-1", "web-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> segment = NameSegment(c.name);
    if (c.segment == "<refused>") {
      ASSERT_TRUE(segment.error);
      EXPECT_EQ(segment.error->message,
                "The name \"" + c.name + "\" cannot be used: a name must not be empty, \".\" or \"..\".");
    } else {
      ASSERT_FALSE(segment.error) << segment.error->message;
      EXPECT_EQ(segment.value, c.segment);
    }
  }
}

}  // namespace
}  // namespace qc
