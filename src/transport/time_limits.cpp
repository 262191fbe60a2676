/*
 * Builds a full set of limits by starting from the defaults and overwriting one field for each
 * valid name=number part of a comma-separated text. The set for the process is made on first use
 * and then shared by reference, so a later change of the environment variable has no effect.
 */
#include "transport/time_limits.h"

#include "support/environment.h"

#include <optional>

namespace qc {
namespace {

std::optional<std::chrono::milliseconds> positiveMilliseconds(std::string_view digits) {
  // Nine digits at most keep the value at or below 999999999, so the sum below cannot overflow.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  long long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value == 0) return std::nullopt;
  return std::chrono::milliseconds(value);
}

}  // namespace

TimeLimits TimeLimitsFrom(std::string_view text) {
  TimeLimits limits;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    // Cut off before the part is checked, so that a skipped part still moves the loop towards its
    // end.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const size_t equals = part.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = part.substr(0, equals);
    const std::optional<std::chrono::milliseconds> value = positiveMilliseconds(part.substr(equals + 1));
    if (!value) continue;
    if (name == "connect") limits.connect = *value;
    else if (name == "handshake") limits.handshake = *value;
    else if (name == "stall") limits.stall = *value;
    else if (name == "version-fetch") limits.versionFetch = *value;
    else if (name == "cf-check") limits.cfCheck = *value;
  }
  return limits;
}

const TimeLimits& CurrentTimeLimits() {
  static const TimeLimits limits = [] { return TimeLimitsFrom(EnvironmentValue(kTestTimeLimitsVariable)); }();
  return limits;
}

std::string DurationText(std::chrono::milliseconds limit) {
  const long long ms = limit.count();
  if (ms < 1000) return std::to_string(ms) + " ms";
  std::string text = std::to_string(ms / 1000);
  if (long long rest = ms % 1000) {
    // Adding 1000 keeps leading zeros: for 1050 ms the rest is 50, "1050" loses its first digit,
    // and "050" is trimmed to "05", giving "1.05 s".
    std::string fraction = std::to_string(1000 + rest).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " s";
}

}  // namespace qc
