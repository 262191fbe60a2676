#include "terminal/service_text.h"

#include "support/utf8.h"
#include "terminal/console.h"

namespace qc {
namespace {

// `digits` lowercase hexadecimal digits of `value`, most significant first.
void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += "0123456789abcdef"[(value >> shift) & 0xF];
}

void appendEscapedControl(std::string& out, char32_t cp) {
  switch (cp) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      if (cp < 0x80) appendHex(out, "\\x", static_cast<unsigned>(cp), 2);
      else appendHex(out, "\\u", static_cast<unsigned>(cp), 4);
  }
}

bool isShownControl(char32_t cp) { return (cp < 0x20 && cp != '\t' && cp != '\n') || (cp >= 0x7F && cp <= 0x9F); }

// The length of the UTF-8 sequence that `lead` starts, or 0 when it starts none.
size_t sequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Whether text[i..] is the beginning of a sequence that more bytes could still complete.
bool incompleteAtEnd(std::string_view text, size_t i) {
  size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
  if (length == 0 || i + length <= text.size()) return false;
  for (size_t k = i + 1; k < text.size(); ++k)
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return false;
  return true;
}

// Escapes `text` onto `out`; returns where an incomplete sequence at its end starts (the size
// of `text` when there is none) when `holdBack`, escaping it otherwise.
size_t escapeInto(std::string& out, std::string_view text, bool holdBack) {
  out.reserve(out.size() + text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    size_t length = DecodeUtf8(text, i, cp);
    if (length == 0) {
      if (holdBack && incompleteAtEnd(text, i)) return i;
      appendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
      ++i;
      continue;
    }
    if (isShownControl(cp)) appendEscapedControl(out, cp);
    else out.append(text.substr(i, length));
    i += length;
  }
  return i;
}

bool stdoutEscapes() {
  static const bool terminal = StdoutIsTerminal();
  return terminal;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  escapeInto(out, text, false);
  return out;
}

std::string ServiceText(std::string_view text) { return stdoutEscapes() ? EscapeControls(text) : std::string(text); }

void ForEachShownPiece(std::string_view text, const std::function<void(std::string_view)>& write) {
  if (!stdoutEscapes()) {
    write(text);
    return;
  }
  constexpr size_t kPiece = 64 * 1024;
  ServiceTextStream stream(true);
  for (size_t at = 0; at < text.size(); at += kPiece) write(stream.Take(text.substr(at, kPiece)));
  const std::string rest = stream.Finish();
  if (!rest.empty()) write(rest);
}

ServiceTextStream::ServiceTextStream(bool escape) : escape_(escape) {}

ServiceTextStream ServiceTextStream::ForStdout() { return ServiceTextStream(stdoutEscapes()); }

std::string_view ServiceTextStream::Take(std::string_view piece) {
  // Unescaped text passes as it came: a log of gigabytes is not copied piece by piece.
  if (!escape_) return piece;
  std::string text = std::move(pending_);
  text.append(piece);
  out_.clear();
  size_t held = escapeInto(out_, text, true);
  pending_ = text.substr(held);
  return out_;
}

std::string ServiceTextStream::Finish() {
  std::string out;
  escapeInto(out, pending_, false);
  pending_.clear();
  return out;
}

}  // namespace qc
