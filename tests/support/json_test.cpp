/*
 * Checks how JSON is written, parsed and looked up. Quote, Compact and Indented are compared with
 * exact expected bytes, for records that keep the order their fields were added in (Json) and for
 * maps ordered by key (SortedJson). Parse, ParseObject and ForEachElement take text in, and the
 * lookups such as GetString then read what Parse built. Reading fails in two ways that callers
 * must tell apart: broken text comes back as an empty or not-ok result, while a document that
 * costs too much memory raises CommandFailure. The tests share no state, just the helpers
 * sampleRecord and listOf.
 */
#include "support/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/failure.h"

namespace qc::json {
namespace {

struct QuoteCase {
  std::string in;
  // Includes the surrounding quotes, as Quote adds them itself.
  std::string out;
};

TEST(JsonQuote, EscapesAsTheServiceAndFilesExpect) {
  // The nul case passes its length, 5, because a plain literal would end at the zero byte. The
  // "bad" literal is split before "end" since a hex escape takes in every hex digit after it, and
  // "e" is one. A broken sequence gives one replacement for each byte, not one for the whole: the
  // surrogate ED A0 80 gives three.
  const std::vector<QuoteCase> cases = {
      {"plain text", "\"plain text\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nret\rtab\t", "\"line\\nret\\rtab\\t\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x01\x1b\x1f", "\"\\u0001\\u001b\\u001f\""},
      {"\b\f", "\"\\u0008\\u000c\""},
      {"<a href=\"x\">&amp;</a>", "\"\\u003ca href=\\\"x\\\"\\u003e\\u0026amp;\\u003c/a\\u003e\""},
      {"del\x7f", "\"del\x7f\""},
      {"sep\xE2\x80\xA8par\xE2\x80\xA9", "\"sep\\u2028par\\u2029\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      // Each byte that starts no valid sequence becomes one replacement escape.
      {"bad\xFF\xFE"
       "end",
       "\"bad\\ufffd\\ufffdend\""},
      {"trunc\xE2\x82", "\"trunc\\ufffd\\ufffd\""},
      {"overlong\xC0\xAF", "\"overlong\\ufffd\\ufffd\""},
      {"surrogate\xED\xA0\x80", "\"surrogate\\ufffd\\ufffd\\ufffd\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quote(c.in), c.out) << "input: " << c.in;
  }
}

struct NumberCase {
  // Held as a double, so that 3.0 reaches Json as a floating-point value and the test shows it
  // written as "3", without a fraction.
  double value;
  std::string text;
};

TEST(JsonOutput, FloatsInShortestRoundTripForm) {
  // The pairs 1e20 and 1e21, and 0.000001 and 1e-7, sit on either side of the switch from plain
  // digits to an exponent.
  const std::vector<NumberCase> cases = {
      {0.1, "0.1"},
      {3.0, "3"},
      {-2.5, "-2.5"},
      {0.0, "0"},
      {123456789.123, "123456789.123"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {-2.5e-10, "-2.5e-10"},
      {1.5e300, "1.5e+300"},
      {1.0 / 3.0, "0.3333333333333333"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compact(Json(c.value)), c.text) << c.value;
  }
}

TEST(JsonOutput, IntegersStayIntegers) {
  // The smallest value is written as a subtraction because 9223372036854775808 does not fit a
  // signed 64-bit literal. Both limits would lose digits if they passed through a double:
  // 18446744073709551615 would come out ending in 616.
  EXPECT_EQ(Compact(Json(int64_t{-9223372036854775807 - 1})), "-9223372036854775808");
  EXPECT_EQ(Compact(Json(uint64_t{18446744073709551615u})), "18446744073709551615");
  EXPECT_EQ(Compact(Json(42)), "42");
}

// The fields are deliberately out of alphabetical order, so a writer that sorted them would fail
// the comparisons. Ports and Empty keep null and an empty list apart, which must be written as
// null and [].
Json sampleRecord() {
  Json rec = Json::object();
  rec["Name"] = "web<1>";
  rec["Memory"] = 256;
  rec["Env"] = Json::array({"A=1", "B=&"});
  rec["Ports"] = nullptr;  // a list that was never filled
  rec["Empty"] = Json::array();
  rec["Labels"] = Json::object();
  rec["Autorecovery"] = true;
  return rec;
}

TEST(JsonOutput, CompactKeepsRecordFieldOrder) {
  EXPECT_EQ(Compact(sampleRecord()),
            "{\"Name\":\"web\\u003c1\\u003e\",\"Memory\":256,\"Env\":[\"A=1\",\"B=\\u0026\"],"
            "\"Ports\":null,\"Empty\":[],\"Labels\":{},\"Autorecovery\":true}");
}

TEST(JsonOutput, IndentedUsesTwoBlanksAndNoTrailingNewline) {
  Json rec = sampleRecord();
  // Added last, so it must come out last. Its object inside a list inside an object takes the
  // indentation to eight blanks.
  rec["Nested"] = Json::object({{"k", Json::array({1, Json::object({{"x", false}})})}});
  EXPECT_EQ(Indented(rec),
            "{\n"
            "  \"Name\": \"web\\u003c1\\u003e\",\n"
            "  \"Memory\": 256,\n"
            "  \"Env\": [\n"
            "    \"A=1\",\n"
            "    \"B=\\u0026\"\n"
            "  ],\n"
            "  \"Ports\": null,\n"
            "  \"Empty\": [],\n"
            "  \"Labels\": {},\n"
            "  \"Autorecovery\": true,\n"
            "  \"Nested\": {\n"
            "    \"k\": [\n"
            "      1,\n"
            "      {\n"
            "        \"x\": false\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "}");
  // An empty container stays on one line even at the top level.
  EXPECT_EQ(Indented(Json::array()), "[]");
  EXPECT_EQ(Indented(Json("s")), "\"s\"");
}

TEST(JsonOutput, MapsAreWrittenInAscendingByteOrderOfKeys) {
  SortedJson map;
  map["zeta"] = 1;
  map["Alpha"] = 2;
  map["beta"] = 3;
  map["\xC3\xA9t\xC3\xA9"] = 4;  // non-ASCII bytes sort after ASCII letters
  map["<tag>"] = 5;
  // The order is that of the raw keys, not of their escaped form: "<" is 0x3C and comes before "A"
  // at 0x41, whereas the backslash that starts its escape is 0x5C and would put the key after
  // "Alpha".
  EXPECT_EQ(Compact(map), "{\"\\u003ctag\\u003e\":5,\"Alpha\":2,\"beta\":3,\"zeta\":1,\"\xC3\xA9t\xC3\xA9\":4}");
  EXPECT_EQ(Indented(map),
            "{\n  \"\\u003ctag\\u003e\": 5,\n  \"Alpha\": 2,\n  \"beta\": 3,\n  \"zeta\": 1,\n"
            "  \"\xC3\xA9t\xC3\xA9\": 4\n}");
}

TEST(JsonParse, ReadsDocumentsAndReportsSyntaxErrors) {
  auto doc = Parse(R"({"a": [1, 2.5, "x"], "b": {"c": null}})");
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(Compact(*doc), "{\"a\":[1,2.5,\"x\"],\"b\":{\"c\":null}}");

  const std::vector<std::string> bad = {"", "{", "{\"a\":}", "[1,]", "{} trailing", "nul", "'x'"};
  for (const auto& text : bad) {
    std::string error;
    EXPECT_FALSE(Parse(text, &error).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
    // The JSON library's own exception prefix must not reach the reported text.
    EXPECT_EQ(error.find("[json.exception"), std::string::npos) << error;
  }
  EXPECT_FALSE(Parse("[").has_value());  // no error text requested
}

TEST(JsonParse, InvalidUtf8InTextsBecomesReplacementCharacter) {
  // The "c" is spelled \x63 because a plain c would be read as a further digit of \xFF. The
  // expected text below is split for the same reason. EF BF BD is U+FFFD in UTF-8.
  auto doc = Parse("{\"name\":\"ab\xFF\x63\"}");
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(GetString(*doc, "name"),
            "ab\xEF\xBF\xBD"
            "c");
}

// `count` copies of `element`, in a list.
std::string listOf(const std::string& element, size_t count) {
  std::string text = "[";
  // The comma goes before each element but the first: "[]" twice gives "[[],[]]", and a count of
  // zero gives "[]".
  for (size_t i = 0; i < count; ++i) text += (i ? "," : "") + element;
  return text + "]";
}

TEST(JsonParse, ADocumentCostingMoreThanItsReplyBudgetIsRefused) {
  // An empty list costs its place and its container, some 24 times its three bytes: 1 MiB of
  // them stays within three times the size and 32 MiB, 2 MiB do not.
  const size_t perMiB = (size_t{1} << 20) / 3;
  // The text is 3 * 349525 + 1 bytes, exactly 1 MiB. Its cost of about 24 MiB is under the limit
  // of 3 + 32 = 35 MiB; at twice the count about 48 MiB meets a limit of 38 MiB.
  auto within = Parse(listOf("[]", perMiB));
  ASSERT_TRUE(within.has_value());
  EXPECT_EQ(within->size(), perMiB);
  try {
    // The refusal is raised, not returned as an empty result the way a syntax error is.
    Parse(listOf("[]", 2 * perMiB));
    FAIL() << "read";
  } catch (const CommandFailure& failure) {
    EXPECT_EQ(failure.message(), kReplyTooCostly);
  }
}

TEST(JsonParse, AnObjectWantedAloneLeavesOtherDocumentsUnbuilt) {
  auto object = ParseObject(R"({"a":"b"})");
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(GetString(*object, "a"), "b");
  // Built, this list would be refused as too costly.
  const std::string costly = listOf("[]", (size_t{2} << 20) / 3);
  // A list, a number and broken texts all give the same empty result, so the caller cannot tell
  // them apart. The costly list must not raise CommandFailure here, as it would from Parse.
  for (const std::string& text : {costly, std::string("[1"), std::string("7"), std::string("{")}) {
    EXPECT_FALSE(ParseObject(text).has_value()) << text.substr(0, 10);
  }
}

TEST(JsonElements, HandsOverEachElementOfAListAsParseReadsIt) {
  const std::string text = "[1,\"a\",{\"k\":[2,{}],\"K\":null},null,[[]],-2.5,true,\"b\xFF\"]";
  std::vector<SortedJson> seen;
  MemoryBudget budget(4096);
  // The callback copies each element, because the charge for it is given back and the budget ends
  // at zero.
  ElementsRead read = ForEachElement(text, budget, [&](const SortedJson& e) { seen.push_back(e); });
  EXPECT_TRUE(read.ok);
  EXPECT_TRUE(read.list);
  EXPECT_EQ(read.type, "array");
  // Putting the elements back into one list must give what Parse makes of the whole text,
  // including the replaced \xFF byte and the separate keys "k" and "K".
  EXPECT_EQ(Compact(SortedJson(seen)), Compact(*Parse(text)));
  EXPECT_EQ(budget.spent(), 0u);  // every element let go of
}

TEST(JsonElements, HandsOverNothingOfABrokenDocumentOrOfAnotherThanAList) {
  struct Case {
    std::string text;
    bool ok;
    std::string type;
  };
  // The first text breaks after three complete elements and still none may be handed over, so the
  // syntax of the whole text has to be settled before the first call. The fourth has matching
  // brackets but is refused for its nesting, more than 10000 lists deep.
  const std::vector<Case> cases = {
      {"[1,2,{}", false, ""},
      {"[1,2] x", false, ""},
      {"[{\"a\":1},]", false, ""},
      {"[[1]," + std::string(10001, '[') + std::string(10001, ']') + "]", false, ""},
      {"{\"a\":[1,2]}", true, "object"},
      {"null", true, "null"},
      {"\"text\"", true, "string"},
      {"7", true, "number"},
  };
  for (const Case& c : cases) {
    size_t handed = 0;
    MemoryBudget budget(1 << 20);
    ElementsRead read = ForEachElement(c.text, budget, [&](const SortedJson&) { ++handed; });
    EXPECT_EQ(read.ok, c.ok) << c.text.substr(0, 40);
    // Being ok and being a list are separate answers: a valid object gives ok without list, and
    // the type then says what was found.
    EXPECT_FALSE(read.list) << c.text.substr(0, 40);
    EXPECT_EQ(handed, 0u) << c.text.substr(0, 40);
    if (c.ok) {
      EXPECT_EQ(read.type, c.type);
    } else {
      std::string parseError;
      EXPECT_FALSE(Parse(c.text, &parseError).has_value());
      // Both readers must word the same syntax error alike.
      EXPECT_EQ(read.error, parseError) << c.text.substr(0, 40);
    }
  }
}

TEST(JsonElements, ABudgetBoundsTheLargestElementNotTheirSum) {
  // Each element costs about 200 bytes: a thousand of them fit a budget of 4 KiB one by one.
  size_t handed = 0;
  MemoryBudget budget(4096);
  EXPECT_TRUE(ForEachElement(listOf("[1,2,3]", 1000), budget, [&](const SortedJson&) { ++handed; }).ok);
  EXPECT_EQ(handed, 1000u);

  // One element of a thousand values does not.
  handed = 0;
  EXPECT_THROW(ForEachElement("[7," + listOf("1", 1000) + "]", budget, [&](const SortedJson&) { ++handed; }),
               CommandFailure);
  // The 7 was already handed over when the second element overran the budget. Unlike a syntax
  // error, a cost failure can therefore come after some calls, and a callback must allow for that.
  EXPECT_EQ(handed, 1u);
}

// The reader keeps its own copy of the longest text it has read until the read ends; that copy
// is charged beside the text's value, whether the text is an element, a member's value or a key.
TEST(JsonElements, AHugeTextIsChargedForTheReadersCopyToo) {
  const size_t n = size_t{1} << 20;
  const std::string text(n, 't');
  const std::string documents[] = {"[\"" + text + "\"]", "[{\"k\":\"" + text + "\"}]", "[{\"" + text + "\":1}]"};
  for (const std::string& document : documents) {
    std::string handed;
    const auto keep = [&](const SortedJson& e) { handed = Compact(e); };
    // Room for one copy of the 1 MiB text and 64 KiB besides, so the second copy overruns it; the
    // budget for two copies below lets the same document through.
    MemoryBudget once(n + 64 * 1024);
    EXPECT_THROW(static_cast<void>(ForEachElement(document, once, keep)), CommandFailure) << document.substr(0, 10);
    MemoryBudget twice(2 * n + 64 * 1024);
    EXPECT_TRUE(ForEachElement(document, twice, keep).ok) << document.substr(0, 10);
    // Cutting the first and last byte removes the list's brackets and leaves the text of its
    // single element.
    EXPECT_EQ(handed, document.substr(1, document.size() - 2));
    EXPECT_EQ(twice.spent(), 0u);
  }
}

TEST(JsonRead, MemberMatchesExactKeyThenIgnoringCase) {
  auto doc = Parse(R"({"Name":"exact","NAME":"upper","id":"lower","Image":"img"})");
  ASSERT_TRUE(doc.has_value());
  // An exact match has to win over one that ignores case, or "Name" and "NAME" could both find the
  // same member.
  EXPECT_EQ(GetString(*doc, "Name"), "exact");
  EXPECT_EQ(GetString(*doc, "NAME"), "upper");
  EXPECT_EQ(GetString(*doc, "Id"), "lower");
  EXPECT_EQ(GetString(*doc, "image"), "img");
  EXPECT_EQ(Member(*doc, "Missing"), nullptr);
  // A list has no members, so "0" is not taken as an index.
  EXPECT_EQ(Member(SortedJson::array({1}), "0"), nullptr);
  EXPECT_EQ(Member(SortedJson("text"), "x"), nullptr);
}

TEST(JsonRead, WrongTypeOrMissingGivesZeroValue) {
  auto doc = Parse(R"({
    "s": "text", "i": 7, "neg": -3, "f": 2.5, "whole": 4.0, "big": 18446744073709551615,
    "b": true, "n": null, "list": ["a", 1, null, "b"], "obj": {"k": "v"}, "arr": [1]
  })");
  ASSERT_TRUE(doc.has_value());
  const SortedJson& d = *doc;

  EXPECT_EQ(GetString(d, "s"), "text");
  for (const char* key : {"i", "b", "n", "list", "obj", "missing"}) {
    EXPECT_EQ(GetString(d, key), "") << key;
  }

  EXPECT_EQ(GetInt(d, "i"), 7);
  EXPECT_EQ(GetInt(d, "neg"), -3);
  // A number written with a fraction is not an integer, even 4.0. The big value is above the
  // signed 64-bit maximum and gives 0 instead of wrapping to -1, and true does not count as 1.
  for (const char* key : {"f", "whole", "big", "s", "b", "n", "missing"}) {
    EXPECT_EQ(GetInt(d, key), 0) << key;
  }

  EXPECT_DOUBLE_EQ(GetNumber(d, "f"), 2.5);
  // Unlike GetInt with fractions, GetNumber accepts both kinds of number.
  EXPECT_DOUBLE_EQ(GetNumber(d, "i"), 7.0);
  EXPECT_DOUBLE_EQ(GetNumber(d, "s"), 0.0);

  EXPECT_TRUE(GetBool(d, "b"));
  EXPECT_FALSE(GetBool(d, "i"));
  EXPECT_FALSE(GetBool(d, "s"));

  // Items that are not texts become empty ones instead of being dropped, so the others keep their
  // positions.
  EXPECT_EQ(GetStringList(d, "list"), (std::vector<std::string>{"a", "", "", "b"}));
  EXPECT_TRUE(GetStringList(d, "s").empty());
  EXPECT_TRUE(GetStringList(d, "missing").empty());

  EXPECT_EQ(GetObject(d, "obj"), SortedJson({{"k", "v"}}));
  // A wrong type or a missing member gives an empty container of the wanted kind, not null, so the
  // result can be walked without a check.
  EXPECT_EQ(GetObject(d, "arr"), SortedJson::object());
  EXPECT_EQ(GetArray(d, "arr"), SortedJson::array({1}));
  EXPECT_EQ(GetArray(d, "obj"), SortedJson::array());
  EXPECT_EQ(GetArray(d, "missing"), SortedJson::array());
}

}  // namespace
}  // namespace qc::json
