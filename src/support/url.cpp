#include "support/url.h"

#include "support/text_forms.h"

namespace qc {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

// Both forms encode the same set: a name must never add a path level, a query member or a
// fragment, and the strict set is valid in either place.
std::string EncodePathSegment(std::string_view name) { return percentEncode(name); }
std::string EncodeQueryValue(std::string_view value) { return percentEncode(value); }

Result<std::string> NameSegment(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return {{}, Error(Textf("The name %q cannot be used: a name must not be empty, \".\" or \"..\".", {name}))};
  }
  return {percentEncode(name), std::nullopt};
}

}  // namespace qc
