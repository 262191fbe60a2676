// A tab-aligned text writer: cells end at tabs, columns padded with a fill character to the
// widest cell plus padding, at least `minWidth` wide.
#pragma once

#include <string>

namespace qc {

class TabWriter {
 public:
  TabWriter(int minWidth, int tabWidth, int padding, char padChar);
  void Write(const std::string& text);
  // Returns the aligned text of everything written so far and resets.
  std::string Flush();

 private:
  int minWidth_, tabWidth_, padding_;
  char padChar_;
  std::string pending_;
};

}  // namespace qc
