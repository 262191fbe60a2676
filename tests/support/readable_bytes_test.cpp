#include "support/readable_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "support/json.h"

namespace qc {
namespace {

std::string readThrough(std::string_view text) {
  return std::string(ReadableBytes(text, 0), ReadableBytes(text, text.size()));
}

TEST(ReadableBytes, EachInvalidByteReadsAsOneReplacement) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"euro \xE2\x82\xAC and \xF0\x9F\x98\x80", "euro \xE2\x82\xAC and \xF0\x9F\x98\x80"},
      {"\xFF", r},
      {"a\xFF\xFE"
       "b",
       "a" + r + r + "b"},
      {"cut \xE2\x82", "cut " + r + r},  // a sequence cut short at the end
      {"\xE2\x82"
       "x",
       r + r + "x"},  // ... or by an ASCII byte
      {"overlong \xC0\xAF", "overlong " + r + r},
      {"surrogate \xED\xA0\x80", "surrogate " + r + r + r},
      {"\x80\xE2\x82\xAC\x80", r + "\xE2\x82\xAC" + r},  // stray continuation bytes around a valid one
  };
  for (const auto& c : cases) EXPECT_EQ(readThrough(c.in), c.out) << c.in;
}

// A reply with invalid bytes parses as its corrected text would, element by element too.
TEST(ReadableBytes, RepliesWithInvalidBytesParseAsCorrected) {
  const std::string reply =
      "[{\"volName\":\"v\xFF"
      "1\"},{\"volName\":\"\xE2\x82\"}]";
  auto doc = json::Parse(reply);
  ASSERT_TRUE(doc);
  EXPECT_EQ(json::GetString((*doc)[0], "volName"),
            "v\xEF\xBF\xBD"
            "1");
  std::vector<std::string> names;
  MemoryBudget budget = MemoryBudget::ForReply(reply.size());
  json::ElementsRead read = json::ForEachElement(
      reply, budget, [&](const json::SortedJson& element) { names.push_back(json::GetString(element, "volName")); });
  EXPECT_TRUE(read.ok) << read.error;
  EXPECT_EQ(names, (std::vector<std::string>{"v\xEF\xBF\xBD"
                                             "1",
                                             "\xEF\xBF\xBD\xEF\xBF\xBD"}));
  std::string error;
  EXPECT_FALSE(json::Parse("[\"a\xFF\"", &error));  // a syntax error stays one
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace qc
