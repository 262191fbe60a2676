/*
 * Pins down the path language through three functions: ParsePath turns text into tokens, Get
 * follows a path through a JSON value and Set writes at the place it names. The tables pair each
 * path with printed tokens, dumped JSON or an error message. A key met on a list fans out over its
 * elements, and separate tests cover nulls, empty lists and failures during that.
 */
#include "config/jsonpath.h"

#include <gtest/gtest.h>

namespace qc::jsonpath {
namespace {

// A readable form of a token list: key names, #index, [*].
std::string Describe(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case Token::Kind::Key:
        out += t.key;
        break;
      case Token::Kind::Index:
        out += "#" + std::to_string(t.index);
        break;
      case Token::Kind::Expr:
        out += "[*]";
        break;
    }
  }
  return out;
}

TEST(JsonPathParse, SegmentsBecomeKeysIndexesAndSelectAll) {
  // Empty segments are skipped and a trailing .* adds nothing. A negative index parses here and is
  // refused only by Get and Set, as a place that does not exist.
  const std::vector<std::pair<std::string, std::string>> valid = {
      {"", ""},
      {"a.b", "a b"},
      {"a.0", "a #0"},
      {"a[0]", "a #0"},
      {"a[*].name", "a [*] name"},
      {"[2]", "#2"},
      {"a..b", "a b"},
      {".a", "a"},
      {"a.", "a"},
      {"l.*", "l"},
      {"l.-1", "l #-1"},
      {"l.+3", "l #3"},
      {"a[+1]", "a #1"},
      {"k]ey", "k]ey"},
      {"+", "+"},
      {"caf\xC3\xA9.x", "caf\xC3\xA9 x"},
  };
  for (const auto& [path, want] : valid) {
    Result<std::vector<Token>> r = ParsePath(path, ".");
    ASSERT_FALSE(r.error) << path;
    EXPECT_EQ(Describe(r.value), want) << path;
  }
  // Twenty nines do not fit into 64 bits. A segment that starts with a digit must be a number
  // throughout, so 1a fails.
  const std::vector<std::string> invalid = {
      "a b", "1a", "a[x]", "a[0][1]", "a[]", "\tx", "a.[b", "99999999999999999999", "a[1.5]", "a[-]"};
  for (const std::string& path : invalid) {
    Result<std::vector<Token>> r = ParsePath(path, ".");
    ASSERT_TRUE(r.error) << path;
    EXPECT_EQ(r.error->message, "invalid path") << path;
    EXPECT_TRUE(r.value.empty()) << path;
  }
}

// The second element of l lacks n but has k.v, so l.n fails while l.k.v gives [1,2,3].
Value Doc() {
  return Value::parse(R"({
    "a": {"b": 1},
    "l": [{"n": "x", "k": {"v": 1}}, {"k": {"v": 2}}, {"n": "z", "k": {"v": 3}}],
    "s": "text"
  })");
}

struct GetCase {
  std::string path;
  std::string want;  // JSON of the value, or the error message
};

TEST(JsonPathGet, WalksObjectsListsAndFansOut) {
  Value doc = Doc();
  const std::vector<GetCase> cases = {
      {"a.b", "1"},
      {"a.c", "path not found"},
      {"a.b.c", "path type not matched"},
      {"a.0", "path type not matched"},
      {"a[*]", "path type not matched"},
      {"l[1]", R"({"k":{"v":2}})"},
      {"l.1", R"({"k":{"v":2}})"},
      {"l.5", "path not found"},
      {"l.-1", "path not found"},
      {"l.n", "path not found"},  // the second element has no n
      {"l.k.v", "[1,2,3]"},
      {"l[*].k.v", "[1,2,3]"},
      {"l.0.n", R"("x")"},
      {"s.x", "path type not matched"},
      {"missing", "path not found"},
      {"a b", "invalid path"},
  };
  for (const GetCase& c : cases) {
    Result<Value> r = Get(doc, c.path);
    // One column serves both outcomes: the message on failure, else the value's JSON.
    EXPECT_EQ(r.error ? r.error->message : r.value.dump(), c.want) << c.path;
  }
  EXPECT_EQ(Get(doc, "").value, doc);
  EXPECT_EQ(Get(doc, "l[*]").value, doc["l"]);
  EXPECT_EQ(Get(doc, "l.*").value, doc["l"]);
}

// A null member is dropped where a missing one is an error, so three elements give two results and
// positions no longer match the list. An empty list gives an empty array, not an error.
TEST(JsonPathGet, FanOutDropsNullResults) {
  Value doc = Value::parse(R"({"l": [{"n": "x"}, {"n": null}, {"n": "z"}], "e": []})");
  EXPECT_EQ(Get(doc, "l.n").value.dump(), R"(["x","z"])");
  Result<Value> empty = Get(doc, "e.n");
  EXPECT_FALSE(empty.error);
  EXPECT_EQ(empty.value, Value::array());
}

struct SetCase {
  std::string path;
  std::string error;  // "" for success
  std::string after;  // the whole document afterwards
};

// Only the last segment may create something: a.new adds a key, but x.y fails as x is missing, and
// l.2 does not append. In mid-path a list fans out by itself (l.k.v); as the last step onto a list
// a key needs [*], so l.n is refused.
TEST(JsonPathSet, ChangesExistingPlacesOnly) {
  const std::string start = R"({"a":{},"l":[{"k":{"v":1}},{"k":{"v":2}}],"s":"t"})";
  const std::vector<SetCase> cases = {
      {"a.new", "", R"({"a":{"new":9},"l":[{"k":{"v":1}},{"k":{"v":2}}],"s":"t"})"},
      {"top", "", R"({"a":{},"l":[{"k":{"v":1}},{"k":{"v":2}}],"s":"t","top":9})"},
      {"s", "", R"({"a":{},"l":[{"k":{"v":1}},{"k":{"v":2}}],"s":9})"},
      {"x.y", "path not found", start},
      {"", "invalid path", start},
      {"a b", "invalid path", start},
      {"l.n", "path type not matched", start},
      {"l[*].n", "", R"({"a":{},"l":[{"k":{"v":1},"n":9},{"k":{"v":2},"n":9}],"s":"t"})"},
      {"l.k.v", "", R"({"a":{},"l":[{"k":{"v":9}},{"k":{"v":9}}],"s":"t"})"},
      {"l.1", "", R"({"a":{},"l":[{"k":{"v":1}},9],"s":"t"})"},
      {"l[0].k", "", R"({"a":{},"l":[{"k":9},{"k":{"v":2}}],"s":"t"})"},
      {"l.2", "path not found", start},
      {"l.-1", "path not found", start},
      {"l[*]", "path type not matched", start},
      {"a.0", "path type not matched", start},
      {"s.x", "path type not matched", start},
      {"s.x.y", "path type not matched", start},
  };
  for (const SetCase& c : cases) {
    // Parsed anew for each case, so the result shows one change alone, or the start text when the
    // path is refused.
    Value doc = Value::parse(start);
    MaybeError err = Set(doc, c.path, 9);
    EXPECT_EQ(err ? err->message : "", c.error) << c.path;
    EXPECT_EQ(doc.dump(), c.after) << c.path;
  }
}

// Nothing is rolled back: the first element is already changed when the second fails on its text,
// and the third is never reached.
TEST(JsonPathSet, FanOutStopsAtTheFirstFailingElement) {
  Value doc = Value::parse(R"({"l":[{"k":{}},{"k":"text"},{"k":{}}]})");
  MaybeError err = Set(doc, "l.k.v", 1);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, PathTypeNotMatchedErr.kind);
  EXPECT_EQ(doc.dump(), R"({"l":[{"k":{"v":1}},{"k":"text"},{"k":{}}]})");

  Value empty = Value::parse(R"({"l":[]})");
  EXPECT_FALSE(Set(empty, "l.k.v", 1));
}

}  // namespace
}  // namespace qc::jsonpath
