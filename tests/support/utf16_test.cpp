/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, and that malformed input
 * yields U+FFFD instead of an error.
 */
#include "support/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

TEST(Utf16Test, ConvertsBothWaysIncludingSurrogatePairs) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // U+FFFF is the last code point that fits one unit; U+1F433 and U+10FFFF take a surrogate pair.
  const std::vector<Case> cases = {
      {"", u""},
      {"plain ASCII", u"plain ASCII"},
      {"gr\xC3\xBC\xC3\x9F"
       "e",
       u"gr\u00FC\u00DFe"},
      {"\xE2\x9C\x93 \xEF\xBF\xBF", u"\u2713 \uFFFF"},
      {"\xF0\x9F\x90\xB3!", u"\U0001F433!"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf16Test, InvalidInputBecomesReplacementCharacters) {
  // The literal is split because "b" would otherwise be read as another hex digit.
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");                      // cut short
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
  const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00};
  EXPECT_EQ(Utf16ToUtf8(std::u16string(lone, 4)), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qc
