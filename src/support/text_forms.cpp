/*
 * Builds message text from a format and a list of arguments. Each argument is turned into text
 * when its FmtArg is constructed, so Textf only splices finished strings and the verb letter does
 * not choose a number format. The one verb that changes anything is q, which passes the text
 * through QuoteText. Lists and floating-point numbers get their forms from the helpers here.
 */
#include "support/text_forms.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "support/utf8.h"

namespace qc {
namespace {

// A float's default text form: the shortest digits that read back as the same value, in
// exponent form (at least two exponent digits) when the exponent is below -4 or 6 and more.
std::string numberText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // Ample for both forms: the fixed one is written only for exponents from -4 to 5, so it never
  // grows to hundreds of digits.
  char buf[64];
  auto sci = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string text(buf, sci.ptr);
  // The exponent is read back from the text just written: 1500000 gives "1.5e+06", so 6, and stays
  // as it is; 123456 gives "1.23456e+05", so 5, and is written again as "123456".
  int exponent = std::atoi(text.c_str() + text.find('e') + 1);
  if (exponent < -4 || exponent >= 6) return text;
  auto fixed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, fixed.ptr);
}

template <class T>
std::string joinNumbers(const std::vector<T>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ' ';
    out += std::to_string(list[i]);
  }
  return out + "]";
}

// Letters, marks, numbers, punctuation, symbols and the ASCII blank print as they are; other
// blanks, controls, format characters, separators and private-use characters are escaped.
bool isPrintable(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return false;
  if (cp >= 0x80 && cp <= 0xA0) return false;  // C1 controls and the no-break space
  if (cp == 0xAD) return false;                // soft hyphen
  if ((cp >= 0x600 && cp <= 0x605) || cp == 0x61C || cp == 0x6DD || cp == 0x70F || cp == 0x180E)
    return false;  // format characters of Arabic, Syriac and Mongolian
  if (cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) ||
      (cp >= 0x205F && cp <= 0x206F) || cp == 0x3000 || cp == 0xFEFF)
    return false;                                  // blanks other than U+0020, format characters and separators
  if (cp >= 0xE000 && cp <= 0xF8FF) return false;  // private use
  if (cp >= 0xFFF9 && cp <= 0xFFFB) return false;  // interlinear annotation marks
  if (cp == 0xFFFE || cp == 0xFFFF) return false;
  if (cp >= 0xE0000 && cp <= 0xE007F) return false;  // tag characters
  if (cp >= 0xF0000) return false;                   // supplementary private use
  // Whatever is not listed above counts as printable, unassigned code points included.
  return true;
}

void appendHex(std::string& out, const char* prefix, unsigned long v, int digits) {
  char buf[16];
  // `digits` is a minimum width filled with zeros; the callers' values fit in eight hex digits,
  // well within the buffer.
  std::snprintf(buf, sizeof buf, "%0*lx", digits, v);
  out += prefix;
  out += buf;
}

}  // namespace

FmtArg::FmtArg(const std::string& s) : text_(s), isText_(true) {}
FmtArg::FmtArg(std::string_view s) : text_(s), isText_(true) {}
// A null pointer reads as empty text. Without this overload a string literal would convert to bool
// and print as "true".
FmtArg::FmtArg(const char* s) : text_(s ? s : ""), isText_(true) {}
FmtArg::FmtArg(int v) : text_(std::to_string(v)) {}
FmtArg::FmtArg(long v) : text_(std::to_string(v)) {}
FmtArg::FmtArg(long long v) : text_(std::to_string(v)) {}
FmtArg::FmtArg(unsigned v) : text_(std::to_string(v)) {}
FmtArg::FmtArg(unsigned long v) : text_(std::to_string(v)) {}
FmtArg::FmtArg(unsigned long long v) : text_(std::to_string(v)) {}
FmtArg::FmtArg(double v) : text_(numberText(v)) {}
FmtArg::FmtArg(bool v) : text_(v ? "true" : "false") {}
FmtArg::FmtArg(const std::vector<std::string>& list) : text_(ListText(list)) {}
FmtArg::FmtArg(const std::vector<int64_t>& list) : text_(joinNumbers(list)) {}
FmtArg::FmtArg(const std::vector<int>& list) : text_(joinNumbers(list)) {}

std::string QuoteText(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t len = DecodeUtf8(s, i, cp);
    // A length of 0 marks an invalid sequence. Only its first byte is escaped, and decoding
    // resumes at the next one, so valid text after a stray byte survives.
    if (len == 0) {
      appendHex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
      ++i;
      continue;
    }
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (isPrintable(cp)) {
          // Copies the original bytes instead of encoding the code point again.
          out.append(s.substr(i, len));
        } else if (cp < 0x80) {
          appendHex(out, "\\x", cp, 2);
        } else if (cp < 0x10000) {
          appendHex(out, "\\u", cp, 4);
        } else {
          appendHex(out, "\\U", cp, 8);
        }
    }
    i += len;
  }
  return out + "\"";
}

std::string ListText(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ' ';
    out += items[i];
  }
  return out + "]";
}

std::string Textf(std::string_view format, std::initializer_list<FmtArg> args) {
  std::string out;
  out.reserve(format.size() + 32);
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // A lone percent sign at the very end has no verb and is copied as it is.
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    // The verb is the single byte after the percent sign; flags, widths and precisions are not
    // parsed.
    char verb = format[++i];
    if (verb == '%') {
      out += '%';
      continue;
    }
    // Running out of arguments leaves a visible mark instead of reading past the list: "%d"
    // without one gives "%!d(MISSING)". Arguments left over at the end are ignored.
    if (next == args.end()) {
      out += "%!";
      out += verb;
      out += "(MISSING)";
      continue;
    }
    if (verb == 'q') {
      out += QuoteText(next->text());
    } else {
      out += next->text();
    }
    ++next;
  }
  return out;
}

}  // namespace qc
