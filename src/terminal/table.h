// Printable tables: left-aligned text columns under a header line.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

class Table {
 public:
  virtual ~Table() = default;
  // Queues one row; it may have fewer cells than there are headers.
  virtual void Add(std::vector<std::string> row) = 0;
  // Writes the header line (first call only) and the queued rows, one piece per line; column
  // widths grow with every call and never shrink.
  virtual void Print() = 0;
};

// A table writing to `writer` (borrowed). Cells beyond the number of headers have no column
// width: they are written after the others without filler.
std::unique_ptr<Table> NewPrintableTable(std::ostream& writer, std::vector<std::string> headers);

// The width of a cell: code points left after colour sequences are removed.
size_t VisibleWidth(std::string_view text);

}  // namespace qc
