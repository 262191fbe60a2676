/*
 * Pins the exact text that values take in messages. QuoteText turns a string into a quoted,
 * escaped form, FmtArg turns a single value into its default text, and Textf puts such arguments
 * in place of the verbs of a format. The %q verb joins the two, as its argument comes out in
 * quoted form. Each group is a table of inputs and expected strings.
 */
#include "support/text_forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qc {
namespace {

struct QuoteCase {
  std::string in;
  std::string out;
};

TEST(Quote, EscapesControlsQuotesAndInvalidBytes) {
  const std::vector<QuoteCase> cases = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {std::string("\0\x1b\x7f", 3), "\"\\x00\\x1b\\x7f\""},
      {"%s 100%", "\"%s 100%\""},
      // Printable non-ASCII stays as it is.
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      // Other blanks, C1 controls, format characters and separators are escaped.
      {"\xC2\x85", "\"\\u0085\""},
      {"\xC2\xA0", "\"\\u00a0\""},
      {"\xC2\xAD", "\"\\u00ad\""},
      {"\xE2\x80\x83", "\"\\u2003\""},
      {"\xE2\x80\x8B", "\"\\u200b\""},
      {"\xE2\x80\xA8", "\"\\u2028\""},
      {"\xE3\x80\x80", "\"\\u3000\""},
      {"\xEF\xBB\xBF", "\"\\ufeff\""},
      {"\xEE\x80\x80", "\"\\ue000\""},
      {"\xF3\xA0\x80\x81", "\"\\U000e0001\""},
      {"\xF4\x8F\xBF\xBF", "\"\\U0010ffff\""},
      // Each byte of invalid UTF-8 on its own.
      {"a\xFF"
       "b",
       "\"a\\xffb\""},
      {"\xE2\x82", "\"\\xe2\\x82\""},
      {"\xC0\xAF", "\"\\xc0\\xaf\""},
      {"\xED\xA0\x80", "\"\\xed\\xa0\\x80\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuoteText(c.in), c.out) << c.in;
  }
}

struct ArgCase {
  FmtArg arg;
  std::string text;
};

TEST(FmtArg, DefaultTextForms) {
  // The floating-point cases mark where exponents begin: 123456 is plain and 1e6 is not, 0.0001 is
  // plain and 0.00001 is not. The sum 0.1 + 0.2 needs 17 digits, so rounding to a shorter fixed
  // precision would fail. An empty list and a list of one empty string read the same.
  const std::vector<ArgCase> cases = {
      {FmtArg("text"), "text"},
      {FmtArg(std::string()), ""},
      {FmtArg(-42), "-42"},
      {FmtArg(std::numeric_limits<long long>::min()), "-9223372036854775808"},
      {FmtArg(std::numeric_limits<unsigned long long>::max()), "18446744073709551615"},
      {FmtArg(true), "true"},
      {FmtArg(false), "false"},
      {FmtArg(2.5), "2.5"},
      {FmtArg(0.0), "0"},
      {FmtArg(0.1 + 0.2), "0.30000000000000004"},
      {FmtArg(123456.0), "123456"},
      {FmtArg(1e6), "1e+06"},
      {FmtArg(1234567.0), "1.234567e+06"},
      {FmtArg(0.0001), "0.0001"},
      {FmtArg(0.00001), "1e-05"},
      {FmtArg(-1.5e300), "-1.5e+300"},
      {FmtArg(std::vector<std::string>{"low quota", "x"}), "[low quota x]"},
      {FmtArg(std::vector<std::string>{}), "[]"},
      {FmtArg(std::vector<std::string>{""}), "[]"},
      {FmtArg(std::vector<int>{64, 128, 16384}), "[64 128 16384]"},
      {FmtArg(std::vector<int64_t>{-1, 0}), "[-1 0]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.arg.text(), c.text);
  }
  // The text alone cannot tell a string "1" from the number 1; isText does.
  EXPECT_TRUE(FmtArg("x").isText());
  EXPECT_FALSE(FmtArg(1).isText());
}

struct FormatCase {
  std::string format;
  std::vector<std::string> args;
  std::string out;
};

// A braced list has its length fixed in the source, so each argument count needs its own call. The
// default branch reads exactly three, so a case must not have more.
std::string fill(const std::string& format, const std::vector<std::string>& args) {
  switch (args.size()) {
    case 0:
      return Textf(format);
    case 1:
      return Textf(format, {args[0]});
    case 2:
      return Textf(format, {args[0], args[1]});
    default:
      return Textf(format, {args[0], args[1], args[2]});
  }
}

TEST(Textf, FillsVerbsWithoutReadingArgumentsAsFormats) {
  // An argument's own percent signs are copied, not read as verbs. A verb without an argument
  // leaves a marker such as %!s(MISSING), and surplus arguments are dropped silently.
  const std::vector<FormatCase> cases = {
      {"no verbs", {}, "no verbs"},
      {"%s, %v and %d", {"a", "b", "c"}, "a, b and c"},
      {"value %q for -%s", {"x\"y\n", "m"}, "value \"x\\\"y\\n\" for -m"},
      {"100%%", {}, "100%"},
      {"%s", {"50% off %s %d"}, "50% off %s %d"},
      {"\n%s\n", {"body"}, "\nbody\n"},
      {"%s and %s", {"one"}, "one and %!s(MISSING)"},
      {"%v %q", {}, "%!v(MISSING) %!q(MISSING)"},
      {"%s", {"used", "extra"}, "used"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fill(c.format, c.args), c.out) << c.format;
  }
  // These call Textf directly because fill passes strings only. A whole vector fills one verb.
  EXPECT_EQ(Textf("Allowed:\n%v\nTry again.", {std::vector<int>{64, 128}}), "Allowed:\n[64 128]\nTry again.");
  EXPECT_EQ(Textf("%d of %v", {3, 2.5}), "3 of 2.5");
}

}  // namespace
}  // namespace qc
