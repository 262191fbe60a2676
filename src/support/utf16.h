// Conversion between UTF-8, the program's own text, and UTF-16, the text of the wide system
// calls of some platforms (file names, command lines, console output).
#pragma once

#include <string>
#include <string_view>

namespace qc {

// Each invalid UTF-8 byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-16 in a wide string, for the wide system calls of platforms whose wchar_t is 16 bits.
inline std::wstring Utf8ToWide(std::string_view text) {
  const std::u16string u = Utf8ToUtf16(text);
  return std::wstring(u.begin(), u.end());
}

}  // namespace qc
