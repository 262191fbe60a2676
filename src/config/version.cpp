/*
 * Compares dotted version texts by splitting both at the dots and letting the first differing
 * component decide; leftover components of the longer text count only if one of them isn't "0".
 */
#include "config/version.h"

#include <vector>

namespace qc {
namespace {

// The parts are views into `text`, which must outlive them; empty text gives one empty part.
std::vector<std::string_view> splitDots(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  for (;;) {
    size_t dot = text.find('.', pos);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(pos));
      return parts;
    }
    parts.push_back(text.substr(pos, dot - pos));
    pos = dot + 1;
  }
}

bool anyNonZero(const std::vector<std::string_view>& parts, size_t from) {
  for (size_t i = from; i < parts.size(); ++i) {
    if (parts[i] != "0") return true;
  }
  return false;
}

}  // namespace

int CompareVersion(std::string_view v1, std::string_view v2) {
  const auto a = splitDots(v1);
  const auto b = splitDots(v2);
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    int c = a[i].compare(b[i]);  // char_traits<char> compares bytes as unsigned
    if (c != 0) return c > 0 ? 1 : -1;
  }
  if (b.size() > a.size() && anyNonZero(b, common)) return -1;
  if (a.size() > b.size() && anyNonZero(a, common)) return 1;
  return 0;
}

}  // namespace qc
