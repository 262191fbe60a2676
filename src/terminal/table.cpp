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

  // A column's width is its widest cell, so no line can be written before every row is known:
  // the rows are kept until Print, packed into one text (each cell as its length and its
  // bytes) instead of a list of lists of texts, and measured as they come.
  void Add(std::vector<std::string> row) override {
    widen(row);
    appendSize(row.size());
    for (const std::string& cell : row) {
      appendSize(cell.size());
      packed_ += cell;
    }
  }

  void Print() override {
    widen(headers_);
    if (!headerPrinted_) {
      writeLine(headers_, true);
      headerPrinted_ = true;
    }
    std::vector<std::string> row;
    for (size_t at = 0; at < packed_.size();) {
      row.resize(readSize(at));
      for (std::string& cell : row) {
        const size_t size = readSize(at);
        cell.assign(packed_, at, size);
        at += size;
      }
      writeLine(row, false);
    }
    packed_.clear();
    packed_.shrink_to_fit();
  }

 private:
  // Sizes are written seven bits a byte, the high bit marking that more follow.
  void appendSize(size_t n) {
    while (n >= 0x80) {
      packed_ += static_cast<char>((n & 0x7f) | 0x80);
      n >>= 7;
    }
    packed_ += static_cast<char>(n);
  }

  size_t readSize(size_t& at) const {
    size_t n = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(packed_[at++]);
      n |= static_cast<size_t>(byte & 0x7f) << shift;
      if (byte < 0x80) return n;
    }
  }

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
    EndCommandIfBroken(writer_);
  }

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  std::vector<size_t> maxSizes_;
  std::string packed_;  // the rows not yet printed (Add)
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
