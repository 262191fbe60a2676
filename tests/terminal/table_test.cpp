/*
 * Checks printed tables byte for byte through a string stream: Add queues rows, and Print writes
 * the header the first time and then the rows still pending. Column widths carry over from one
 * Print to the next, and every cell is followed by three blanks. Colours are a process-wide
 * setting taken from the environment, so the fixture switches them off around each test, and a
 * test that wants them switches them on before building its table.
 */
#include "terminal/table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "support/environment.h"
#include "terminal/color.h"
#include "terminal/ui.h"

namespace qc {
namespace {

// The width must be at least the length of s: the subtraction is unsigned, so a smaller width
// wraps round and the string constructor throws.
std::string pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override { setColors(false); }
  void TearDown() override { setColors(false); }
  static void setColors(bool on) {
    SetEnvironmentVariable("HALCYRA_COLOR", on ? "true" : "false");
    SetEnvironmentVariable("NO_COLOR", "");  // a NO_COLOR of the caller's environment would veto the colours
    // Reads the variables again, so it has to come after both are set.
    InitColorSupport();
  }
  std::ostringstream out;
};

TEST_F(TableTest, PadsEveryColumnButTheLastToItsWidestCell) {
  auto table = NewPrintableTable(out, {"Name", "Status"});
  table->Add({"web", "Running"});
  table->Add({"worker-long", "Stopped"});
  table->Print();
  EXPECT_EQ(out.str(),
            pad("Name", 11) + "   Status   \n" + pad("web", 11) + "   Running   \n" + "worker-long   Stopped   \n");
}

TEST_F(TableTest, HeaderIsPrintedOnceAndWidthsOnlyGrow) {
  auto table = NewPrintableTable(out, {"ID", "Size", "Note"});
  table->Print();
  EXPECT_EQ(out.str(), "ID   Size   Note   \n");
  table->Print();  // nothing pending: nothing written
  EXPECT_EQ(out.str(), "ID   Size   Note   \n");

  table->Add({"a", "1", "x"});
  table->Print();
  table->Add({"abcdef", "22222", "y"});
  table->Add({"b", "3", "z"});
  table->Print();
  // Row a keeps the spacing it was written with. The later rows use widths 6 and 5, so b is
  // followed by 5 blanks of fill and the 3 that end each cell.
  EXPECT_EQ(out.str(),
            "ID   Size   Note   \n"
            "a    1      x   \n"
            "abcdef   22222   y   \n"
            "b        3       z   \n");
}

TEST_F(TableTest, ColouredCellsLineUpByTheirVisibleWidth) {
  setColors(true);
  auto table = NewPrintableTable(out, {"Name", "State"});
  table->Add({"web", SuccessColor("up")});
  table->Add({"backend", "down"});
  table->Print();
  std::istringstream lines(out.str());
  std::string header, first, second;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  // The fill stands outside the colour codes: Name takes 4 of 7 columns, so 3 blanks of fill and
  // the usual 3 follow.
  EXPECT_EQ(header, HeaderColor("Name") + "      " + HeaderColor("State") + "   ");
  EXPECT_EQ(first, TableContentHeaderColor("web") + "       " + SuccessColor("up") + "   ");
  EXPECT_EQ(Decolorize(second), "backend   down   ");
}

TEST_F(TableTest, ShortRowsFillTheirLastCellUnlessItIsTheLastColumn) {
  auto table = NewPrintableTable(out, {"A", "B", "C"});
  table->Add({"x"});
  table->Add({"long", "yy"});
  table->Add({"z", "w", "v"});
  table->Print();
  EXPECT_EQ(out.str(),
            "A      B    C   \n"
            "x      \n"
            "long   yy   \n"
            "z      w    v   \n");
}

TEST_F(TableTest, WidthCountsCodePoints) {
  EXPECT_EQ(VisibleWidth("h\xc3\xa9llo"), 5u);
  EXPECT_EQ(VisibleWidth("\xe4\xb8\xad\xe6\x96\x87"), 2u);  // wide characters count one each
  // The literal is split because a hex escape swallows every hex digit after it, and b is one.
  EXPECT_EQ(VisibleWidth("a\xff"
                         "b"),
            3u);  // a stray byte counts one
  auto table = NewPrintableTable(out, {"N", "X"});
  table->Add({"h\xc3\xa9llo", "1"});
  table->Add({"ab", "2"});
  table->Print();
  EXPECT_EQ(out.str(), "N       X   \nh\xc3\xa9llo   1   \nab      2   \n");
}

TEST_F(TableTest, TableOfTheUiWritesToItsStreamAndExtraCellsGetNoFiller) {
  std::istringstream in;
  auto ui = NewUI(in, out);
  // An empty header list still produces a header line, which is just the newline.
  auto none = ui->MakeTable({});
  none->Add({"a", "b"});
  none->Print();
  EXPECT_EQ(out.str(), "\na   b   \n");
}

}  // namespace
}  // namespace qc
