// Small helpers shared by the fuzz targets: turning the raw input into words and numbers,
// and stopping the run with a message when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace qc::fuzz {

inline std::string_view asText(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// The pieces of `text` between the separators (empty pieces kept).
inline std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  size_t pos = 0;
  for (;;) {
    size_t at = text.find(sep, pos);
    parts.emplace_back(text.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
    if (at == std::string_view::npos) return parts;
    pos = at + 1;
  }
}

// Takes the first byte of `text` (0 when empty) off the front.
inline uint8_t takeByte(std::string_view& text) {
  if (text.empty()) return 0;
  auto b = static_cast<uint8_t>(text.front());
  text.remove_prefix(1);
  return b;
}

// A broken property is a finding: print what broke and abort so libFuzzer keeps the input.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) broken(what);
}

}  // namespace qc::fuzz
