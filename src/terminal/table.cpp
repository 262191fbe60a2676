// PrintableTable: pads every column but the last to its widest cell, measured without colour.
#include "terminal/table.h"

#include <algorithm>
#include <ostream>

#include "terminal/color.h"
#include "terminal/console.h"

namespace qc {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 1 for a byte that starts none, so that each
// invalid byte counts as one position.
size_t utf8LengthAt(std::string_view s, size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  if (len == 1 || i + len > s.size()) return 1;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return len;
}

class PrintableTable : public Table {
 public:
  PrintableTable(std::ostream& writer, std::vector<std::string> headers)
      : writer_(writer), headers_(std::move(headers)), maxSizes_(headers_.size(), 0) {}

  void Add(std::vector<std::string> row) override { rows_.push_back(std::move(row)); }

  void Print() override {
    widen(headers_);
    for (const auto& row : rows_) widen(row);
    if (!headerPrinted_) {
      writeLine(headers_, true);
      headerPrinted_ = true;
    }
    for (const auto& row : rows_) writeLine(row, false);
    rows_.clear();
  }

 private:
  void widen(const std::vector<std::string>& cells) {
    size_t columns = std::min(cells.size(), maxSizes_.size());
    for (size_t i = 0; i < columns; ++i) maxSizes_[i] = std::max(maxSizes_[i], VisibleWidth(cells[i]));
  }

  // Header cells are wrapped by HeaderColor; of a row, only the first cell is coloured.
  void writeLine(const std::vector<std::string>& cells, bool header) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
      line += header ? HeaderColor(cells[i]) : i == 0 ? TableContentHeaderColor(cells[i]) : cells[i];
      if (i + 1 < headers_.size()) line.append(maxSizes_[i] - VisibleWidth(cells[i]), ' ');
      line += "   ";
    }
    line += '\n';
    writer_.write(line.data(), static_cast<std::streamsize>(line.size()));
    writer_.flush();
    EndCommandIfBroken(writer_);
  }

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  std::vector<size_t> maxSizes_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace

size_t VisibleWidth(std::string_view text) {
  std::string plain = Decolorize(text);
  size_t width = 0;
  for (size_t i = 0; i < plain.size(); i += utf8LengthAt(plain, i)) ++width;
  return width;
}

std::unique_ptr<Table> NewPrintableTable(std::ostream& writer, std::vector<std::string> headers) {
  return std::make_unique<PrintableTable>(writer, std::move(headers));
}

}  // namespace qc
