// The printable table through the UI on memory streams. Input: a flag byte (colours on or
// off), the header cells on the first line, then one row per line, cells split by tabs; an
// empty line prints what is queued. Every printed line holds its cells in order, and the
// columns start at the same visible position on every line, whatever the cells contain.
#include <algorithm>
#include <sstream>

#include "fuzz_input.h"
#include "terminal/color.h"
#include "terminal/table.h"
#include "terminal/ui.h"

namespace {

using qc::fuzz::require;

// Blanks and newlines are the table's own separators; cells get neither, and each shows at
// least one character, so a printed line can be taken apart again.
std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells = qc::fuzz::split(line, '\t');
  for (std::string& cell : cells) {
    for (char& c : cell) c = (c == ' ' || c == '\n' || c == '\r') ? '_' : c;
    if (qc::Decolorize(cell).empty()) cell += '_';
  }
  return cells;
}

// Checks one printed line against its cells and records where each column starts.
void checkLine(const std::string& printed, const std::vector<std::string>& cells, size_t columns,
               std::vector<size_t>& starts) {
  const std::string line = qc::Decolorize(printed);
  size_t pos = 0;
  // The visible position, counted cell by cell as the table measures cells: the line is not
  // measured again once plain, since a cell may hold text that only becomes a colour code
  // when the code around it is taken away.
  size_t start = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string cell = qc::Decolorize(cells[i]);
    if (i < columns) {
      if (starts.size() <= i) starts.push_back(start);
      require(starts[i] == start, "a column starts at the same place on every line");
    }
    require(line.compare(pos, cell.size(), cell) == 0, "the line holds its cells in order");
    pos += cell.size();
    const size_t blanks = std::min(line.find_first_not_of(' ', pos), line.size());
    require(blanks - pos >= 3, "cells are followed by at least three blanks");
    start += qc::VisibleWidth(cells[i]) + (blanks - pos);
    pos = blanks;
  }
  require(pos == line.size(), "nothing follows the last cell");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = qc::fuzz::asText(data, size);
  const bool colours = qc::fuzz::takeByte(input) & 1;
  qc::UserAskedForColors = colours ? "true" : "false";
  qc::InitColorSupport();

  std::vector<std::string> lines = qc::fuzz::split(input, '\n');
  const std::vector<std::string> headers = cellsOf(lines.front());
  std::istringstream in;
  std::ostringstream out;
  std::unique_ptr<qc::UI> ui = qc::NewUI(in, out);
  std::unique_ptr<qc::Table> table = ui->MakeTable(headers);

  // What each output line must hold, and which print wrote it: columns widen with later
  // prints, so alignment holds among the lines of one print.
  std::vector<std::vector<std::string>> printed = {headers};
  std::vector<size_t> printOf = {0};
  size_t prints = 0;
  std::vector<std::vector<std::string>> queued;
  auto print = [&] {
    table->Print();
    for (auto& row : queued) {
      printed.push_back(std::move(row));
      printOf.push_back(prints);
    }
    queued.clear();
    ++prints;
  };
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      print();
      continue;
    }
    queued.push_back(cellsOf(lines[i]));
    table->Add(queued.back());
  }
  print();

  std::vector<std::string> outLines = qc::fuzz::split(out.str(), '\n');
  require(outLines.back().empty(), "the output ends with a newline");
  outLines.pop_back();
  require(outLines.size() == printed.size(), "one line for the header and each row");
  std::vector<std::vector<size_t>> starts(prints);
  for (size_t i = 0; i < outLines.size(); ++i) checkLine(outLines[i], printed[i], headers.size(), starts[printOf[i]]);

  const std::string before = out.str();
  ui->Say(input);
  require(out.str() == before + std::string(input) + "\n", "Say writes the text and a newline");
  return 0;
}
