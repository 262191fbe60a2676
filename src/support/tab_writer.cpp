#include "support/tab_writer.h"

#include <algorithm>
#include <vector>

namespace qc {
namespace {

struct Cell {
  std::string text;
  int width = 0;  // in characters, not bytes
};

using Line = std::vector<Cell>;

int charCount(const std::string& s) {
  int n = 0;
  for (char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Aligns one run of lines. A column block is a run of consecutive lines that all have a
// tab-terminated cell in that column; its width is the widest cell plus padding, at least the
// minimum. The last cell of a line ends no column and is written as it is.
class Formatter {
 public:
  Formatter(const std::vector<Line>& lines, int minWidth, int tabWidth, int padding, char padChar, std::string& out)
      : lines_(lines), minWidth_(minWidth), tabWidth_(tabWidth), padding_(padding), padChar_(padChar), out_(out) {}

  void run() { format(0, lines_.size()); }

 private:
  // One run of lines being aligned in one column: the lines [line0, line1), and the next row
  // to look at. The column is the frame's depth in the stack.
  struct Frame {
    size_t line0, line1, row;
  };

  // Kept on an explicit stack rather than by recursion: a line may have any number of cells,
  // and one level per column would let a long line of tabs exhaust the call stack.
  void format(size_t first, size_t last) {
    std::vector<Frame> stack{{first, last, first}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      const size_t column = widths_.size();
      while (f.row < f.line1 && column + 1 >= lines_[f.row].size()) ++f.row;
      if (f.row == f.line1) {
        writeLines(f.line0, f.line1);
        stack.pop_back();
        if (!stack.empty()) widths_.pop_back();
        continue;
      }
      // A cell in this column starts a block: write the lines above it first.
      writeLines(f.line0, f.row);
      const size_t begin = f.row;
      int width = minWidth_;
      size_t end = begin;
      for (; end < f.line1 && column + 1 < lines_[end].size(); ++end) {
        width = std::max(width, lines_[end][column].width + padding_);
      }
      // The block's lines are aligned one column further in; this run goes on after them.
      f.line0 = f.row = end;
      widths_.push_back(width);
      stack.push_back(Frame{begin, end, begin});
    }
  }

  void writeLines(size_t line0, size_t line1) {
    for (size_t row = line0; row < line1; ++row) {
      const Line& line = lines_[row];
      for (size_t j = 0; j < line.size(); ++j) {
        out_ += line[j].text;
        if (j < widths_.size()) pad(line[j].width, widths_[j]);
      }
      if (row + 1 < lines_.size()) out_ += '\n';
    }
  }

  void pad(int textWidth, int cellWidth) {
    if (padChar_ == '\t') {
      if (tabWidth_ == 0) return;  // tabs without a width cannot pad
      int rounded = (cellWidth + tabWidth_ - 1) / tabWidth_ * tabWidth_;
      int n = rounded - textWidth;
      out_.append(static_cast<size_t>((n + tabWidth_ - 1) / tabWidth_), '\t');
      return;
    }
    if (cellWidth > textWidth) out_.append(static_cast<size_t>(cellWidth - textWidth), padChar_);
  }

  const std::vector<Line>& lines_;
  int minWidth_, tabWidth_, padding_;
  char padChar_;
  std::string& out_;
  std::vector<int> widths_;
};

}  // namespace

TabWriter::TabWriter(int minWidth, int tabWidth, int padding, char padChar)
    : minWidth_(minWidth), tabWidth_(tabWidth), padding_(padding), padChar_(padChar) {}

void TabWriter::Write(const std::string& text) { pending_ += text; }

std::string TabWriter::Flush() {
  std::string out;
  std::vector<Line> lines(1);
  Cell cell;
  auto endCell = [&] {
    cell.width = charCount(cell.text);
    lines.back().push_back(std::move(cell));
    cell = Cell{};
  };
  auto emit = [&] {
    Formatter(lines, minWidth_, tabWidth_, padding_, padChar_, out).run();
    lines.assign(1, Line{});
  };
  for (char c : pending_) {
    switch (c) {
      case '\t':
      case '\v':
        endCell();
        break;
      case '\n':
      case '\f': {
        endCell();
        size_t cells = lines.back().size();
        lines.emplace_back();
        // A line of one cell takes no part in any column, so the lines before it can be
        // aligned on their own; a form feed always ends the alignment run.
        if (cells == 1 || c == '\f') emit();
        break;
      }
      default:
        cell.text += c;
    }
  }
  if (!cell.text.empty()) endCell();
  emit();
  pending_.clear();
  return out;
}

}  // namespace qc
