/*
 * Checks how tab-separated text is laid out in aligned columns, comparing the complete flushed
 * string each time. Text goes in through Write, in pieces of any shape, and Flush returns the
 * result. The expected strings show the constructor's arguments to be minimum cell width, tab stop
 * distance, padding and fill character. A column is as wide as its widest cell plus the padding,
 * but not below the minimum.
 */
#include "support/tab_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

// The info command's writer: one titled line per writer.
std::string infoLine(const std::string& title, const std::string& value) {
  TabWriter w(24, 40, 1, ' ');
  // The tab closes the title's cell; the value behind it is the line's last cell and gets no
  // padding.
  w.Write(title + "\t" + " : " + value + "\n");
  return w.Flush();
}

TEST(TabWriter, InfoLinePadsTheTitleToTheMinimumWidth) {
  struct InfoCase {
    std::string title, value, line;
  };
  const std::vector<InfoCase> cases = {
      {"Date/Time", "now", "Date/Time" + std::string(15, ' ') + " : now\n"},
      {"", "v", std::string(24, ' ') + " : v\n"},
      {"Floating IPs allocated", "3", "Floating IPs allocated   : 3\n"},
      // 23 characters plus the padding of one fill exactly 24.
      {"abcdefghijklmnopqrstuvw", "x", "abcdefghijklmnopqrstuvw  : x\n"},
      // A title of 24 characters or more is followed by exactly one blank.
      {"abcdefghijklmnopqrstuvwx", "x", "abcdefghijklmnopqrstuvwx  : x\n"},
      {"a title that is much longer than the cell", "%s 100%",
       "a title that is much longer than the cell  : %s 100%\n"},
      // Width counts characters, not bytes.
      {"Espa\xC3\xB1"
       "a",
       "x",
       "Espa\xC3\xB1"
       "a" +
           std::string(18, ' ') + " : x\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(infoLine(c.title, c.value), c.line) << c.title;
  }
}

TEST(TabWriter, AlignsColumnBlocksAndLeavesTheLastCellUnpadded) {
  // "aaaa" plus one makes the first column 5 wide, so "a" gets four dots. In the last line "q" is
  // filled to 10, and the empty cell adds one more dot of padding.
  TabWriter w(0, 8, 1, '.');
  w.Write("a\tbbb\tc\n");
  w.Write("aaaa\tb\n");
  w.Write("x\n");  // a line without tabs ends the alignment run
  w.Write("long cell\tz\n");
  w.Write("q\t\tend");
  EXPECT_EQ(w.Flush(),
            "a....bbb.c\n"
            "aaaa.b\n"
            "x\n"
            "long cell.z\n"
            "q..........end");
  EXPECT_EQ(w.Flush(), "");  // flushing resets
}

TEST(TabWriter, ColumnBlockEndsAtALineWithoutThatColumn) {
  // The third line has no closed second cell, which splits that column: above it "bbbbbb" gives 6
  // + 2 = 8, below it "b" stands alone with 1 + 2 = 3.
  TabWriter w(2, 8, 2, ' ');
  w.Write("a\tb\tc\n");
  w.Write("aa\tbbbbbb\tc\n");
  w.Write("aaa\tb\n");
  w.Write("a\tb\tc\n");
  EXPECT_EQ(w.Flush(),
            "a    b       c\n"
            "aa   bbbbbb  c\n"
            "aaa  b\n"
            "a    b  c\n");
}

TEST(TabWriter, TextWrittenInPiecesIsAlignedAsAWhole) {
  TabWriter w(4, 8, 1, ' ');
  w.Write("ab");
  w.Write("\tc\nabcdef");
  w.Write("\tg\n");
  EXPECT_EQ(w.Flush(), "ab     c\nabcdef g\n");
}

TEST(TabWriter, TabFillRoundsCellsToTabStops) {
  // "abcdefgh" plus padding needs 9, rounded up to the tab stop at 16: two tabs after "a", one
  // after the eight letters. With a tab distance of 0 nothing is filled in.
  TabWriter w(0, 8, 1, '\t');
  w.Write("a\tb\nabcdefgh\tc\n");
  EXPECT_EQ(w.Flush(), "a\t\tb\nabcdefgh\tc\n");
  TabWriter noWidth(0, 0, 1, '\t');
  noWidth.Write("a\tb\n");
  EXPECT_EQ(noWidth.Flush(), "ab\n");
}

}  // namespace
}  // namespace qc
