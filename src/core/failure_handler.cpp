// The end of a failed command: an integer is a silent exit status, anything else is shown.
#include "core/failure_handler.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "core/command_failure.h"
#include "terminal/console.h"

namespace qc {
namespace {

std::optional<int64_t> decimalInteger(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // from_chars takes "-" but not "+"; the digits were checked above.
  std::string_view number = text[0] == '+' ? digits : text;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

}  // namespace

int exitStatusForFailure(std::string_view text) {
  if (auto status = decimalInteger(text)) return static_cast<int>(*status);
  if (text == kQuietFailure) return 1;
  WriteStdout(std::string(text) + "\n");
  return 1;
}

}  // namespace qc
