// ANSI colouring, decided once at start-up, and the stripping of colour sequences.
#include "terminal/color.h"

#include <cstdlib>

namespace qc {

std::string UserAskedForColors;
bool OsSupportsColors = false;
bool TerminalSupportsColors = false;

namespace {

// Written during start-up only; read afterwards from any thread.
bool colorsOn = false;

std::string colorize(std::string_view message, Color color, int bold) {
  if (!colorsOn) return std::string(message);
  std::string out = "\033[" + std::to_string(bold) + ";" + std::to_string(color) + "m";
  out.append(message);
  out += "\033[0m";
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isTerminator(char c) { return c == 'm' || c == '|' || c == 'K'; }

// Length of a colour sequence starting at s[i], 0 when none starts there. The sequences are
// ESC "[" then, optionally, one or two digits optionally followed by ";" and one or two
// digits, then one of "m", "|" or "K". A digit or ";" can never end a sequence, so the first
// parameter layout that reaches a terminator is the only one that can.
size_t colorSequenceAt(std::string_view s, size_t i) {
  if (i + 2 >= s.size() || s[i] != '\033' || s[i + 1] != '[') return 0;
  size_t p = i + 2;
  auto digitsAt = [&](size_t at) {  // 0, 1 or 2 leading digits at `at`
    size_t n = 0;
    while (n < 2 && at + n < s.size() && isDigit(s[at + n])) ++n;
    return n;
  };
  size_t first = digitsAt(p);
  if (first == 0) return isTerminator(s[p]) ? 3 : 0;
  size_t q = p + first;
  if (q < s.size() && isTerminator(s[q])) return q + 1 - i;
  if (q < s.size() && s[q] == ';') {
    size_t second = digitsAt(q + 1);
    size_t end = q + 1 + second;
    if (second > 0 && end < s.size() && isTerminator(s[end])) return end + 1 - i;
  }
  return 0;
}

}  // namespace

bool ColorsEnabled() {
  // NO_COLOR set to any non-empty text turns colours off, whatever else asks for them.
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor && *noColor) return false;
  const char* env = std::getenv("HALCYRA_COLOR");
  std::string_view e = env ? env : "";
  if (e == "false" || (UserAskedForColors == "false" && e != "true")) return false;
  return UserAskedForColors == "true" || e == "true" || (TerminalSupportsColors && OsSupportsColors);
}

void InitColorSupport() { colorsOn = ColorsEnabled(); }

std::string ColorizeBold(std::string_view message, Color color) { return colorize(message, color, 1); }

std::string HeaderColor(std::string_view message) { return ColorizeBold(message, 38); }
std::string CommandColor(std::string_view message) { return ColorizeBold(message, 33); }
std::string FailureColor(std::string_view message) { return ColorizeBold(message, 31); }
std::string SuccessColor(std::string_view message) { return ColorizeBold(message, 32); }
std::string PromptColor(std::string_view message) { return ColorizeBold(message, 36); }
std::string TableContentHeaderColor(std::string_view message) { return ColorizeBold(message, 36); }
std::string WarningColor(std::string_view message) { return ColorizeBold(message, 35); }

std::string Decolorize(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (size_t i = 0; i < message.size();) {
    size_t len = colorSequenceAt(message, i);
    if (len > 0) {
      i += len;
    } else {
      out += message[i++];
    }
  }
  return out;
}

}  // namespace qc
