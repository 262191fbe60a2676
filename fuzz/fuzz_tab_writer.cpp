// The tab-aligned writer. Input: four setting bytes (minimum width, tab width, padding, fill
// character), a byte choosing where to cut the text into separate writes, then the text.
// The output is the input's text with cell ends turned into filler: taking the filler out of
// both gives the same characters, lines end where the input's lines end, and flushing resets.
#include "fuzz_input.h"
#include "support/tab_writer.h"

namespace {

using qc::fuzz::require;

std::string without(std::string_view text, std::string_view drop) {
  std::string out;
  for (char c : text) {
    if (drop.find(c) == std::string_view::npos) out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = qc::fuzz::asText(data, size);
  const int minWidth = qc::fuzz::takeByte(input) % 32;
  const int tabWidth = qc::fuzz::takeByte(input) % 9;
  const int padding = qc::fuzz::takeByte(input) % 5;
  static constexpr char kFills[] = {' ', '.', '\t', '-'};
  const char fill = kFills[qc::fuzz::takeByte(input) % 4];
  const size_t cut = qc::fuzz::takeByte(input);

  qc::TabWriter writer(minWidth, tabWidth, padding, fill);
  for (size_t pos = 0; pos < input.size(); pos += cut + 1) writer.Write(std::string(input.substr(pos, cut + 1)));
  const std::string out = writer.Flush();

  const std::string fillText(1, fill);
  std::string expected = without(input, fillText + "\t\v");
  for (char& c : expected) c = c == '\f' ? '\n' : c;
  require(without(out, fillText + "\t") == expected, "the text comes out in order with only filler added");
  require(writer.Flush().empty(), "flushing resets");
  return 0;
}
