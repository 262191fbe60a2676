// Text from the service on a terminal: controls shown escaped, everything else as it is, also
// when a UTF-8 sequence arrives split between two pieces.
#include "terminal/service_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

using namespace std::string_literals;

TEST(EscapeControls, ShowsControlsAndKeepsTabNewlineAndPrintableText) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"\x1b]0;PWNED\a\x1b[2J", "\\x1b]0;PWNED\\a\\x1b[2J"},
      {"line\r\nnext\tcell\n", "line\\r\nnext\tcell\n"},
      {"nul\0bs\b ff\f vt\v del\x7f"s, "nul\\x00bs\\b ff\\f vt\\v del\\x7f"},
      {"csi \xC2\x9B"
       "2J nel \xC2\x85",
       "csi \\u009b2J nel \\u0085"},  // C1 controls as UTF-8
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xB3 \\x1b", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xB3 \\x1b"},
      {"lone \x9B and \xFF", "lone \\x9b and \\xff"},  // bytes that are not UTF-8
      {"cut \xE2\x82", "cut \\xe2\\x82"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(EscapeControls(c.text), c.shown);
  }
}

TEST(ServiceTextStream, JudgesSequencesSplitBetweenPiecesWhole) {
  const std::string text =
      "a\xE2\x82\xAC"
      "b\xC2\x9B"
      "c\x1b"
      "d\xF0\x9F\x90\xB3\xE2\x82";
  const std::string whole = EscapeControls(text);
  // Every way of cutting the text in two gives the same output as the text in one piece.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    ServiceTextStream stream(true);
    std::string out(stream.Take(text.substr(0, cut)));
    out += stream.Take(text.substr(cut));
    out += stream.Finish();
    EXPECT_EQ(out, whole);
  }
  // Without escaping, pieces pass unchanged and at once.
  ServiceTextStream plain(false);
  EXPECT_EQ(plain.Take("a\xE2\x82"), "a\xE2\x82");
  EXPECT_EQ(plain.Take("\x1b"), "\x1b");
  EXPECT_EQ(plain.Finish(), "");
}

}  // namespace
}  // namespace qc
