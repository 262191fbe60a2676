// Inputs shaped to exhaust the call stack: documents nested beyond any real reply, and lines
// with a great many cells. They must be refused or handled, never crash the process.
#include <gtest/gtest.h>

#include <string>

#include "support/json.h"
#include "support/tab_writer.h"

namespace qc {
namespace {

std::string nested(size_t depth, const std::string& open, const std::string& close, const std::string& inner) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JsonParse, RefusesDocumentsNestedDeeperThanTheLimit) {
  struct Case {
    std::string open, close, inner;
  };
  const Case shapes[] = {{"[", "]", "1"}, {"{\"a\":", "}", "null"}, {"[{\"k\":", "}]", "\"v\""}};
  for (const Case& c : shapes) {
    // One level per open list or object; the mixed shape opens two per step.
    const size_t perStep = c.open == "[{\"k\":" ? 2 : 1;
    std::string error;
    auto atLimit = json::Parse(nested(10000 / perStep, c.open, c.close, c.inner), &error);
    ASSERT_TRUE(atLimit.has_value()) << c.open << error;
    // A document at the limit can still be written and copied.
    EXPECT_EQ(json::Compact(*atLimit).size(), nested(10000 / perStep, c.open, c.close, c.inner).size());

    auto beyond = json::Parse(nested(10000 / perStep + 1, c.open, c.close, c.inner), &error);
    EXPECT_FALSE(beyond.has_value()) << c.open;
    EXPECT_EQ(error, "exceeded max depth") << c.open;
    // Far beyond: refused the same way without exhausting the stack.
    EXPECT_FALSE(json::Parse(nested(500000, c.open, c.close, c.inner)).has_value()) << c.open;
  }
  // Depth counts nesting, not the number of lists: many siblings are fine.
  std::string wide = "[";
  for (int i = 0; i < 20000; ++i) wide += i ? ",[]" : "[]";
  EXPECT_TRUE(json::Parse(wide + "]").has_value());
}

TEST(TabWriter, LineWithAGreatManyCellsIsAligned) {
  const size_t tabs = 300000;
  TabWriter w(0, 8, 1, '.');
  w.Write("a" + std::string(tabs, '\t') + "b\n");
  // The first column is "a" plus its padding; every empty cell after it is padding alone.
  EXPECT_EQ(w.Flush(), "a." + std::string(tabs - 1, '.') + "b\n");
}

}  // namespace
}  // namespace qc
