/*
 * Builds one line of date, time, optional fraction, UTC offset and zone name, all from a single
 * platform lookup, and gives an empty string when that lookup fails.
 */
#include "support/local_time.h"

#include <cstdio>
#include <cstdlib>

#include "support/local_time_platform.h"

namespace qc {

std::string FormatLocalTime(int64_t seconds, int64_t nanos, bool withFraction) {
  std::optional<local_time_platform::LocalTime> local = local_time_platform::ToLocalTime(seconds);
  if (!local) return std::string();
  const std::tm& tm = local->fields;

  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out = buf;

  if (withFraction && nanos > 0 && nanos < 1000000000) {
    std::snprintf(buf, sizeof buf, "%09lld", static_cast<long long>(nanos));
    std::string digits = buf;
    // 5000000 is padded to 005000000 and trimmed to 005; nanos above zero leaves at least one
    // digit.
    digits.erase(digits.find_last_not_of('0') + 1);
    out += '.';
    out += digits;
  }

  long offset = local->offsetSeconds;
  char sign = offset < 0 ? '-' : '+';
  // An offset of -12600 gives 210 minutes, printed as -0330.
  long minutes = std::labs(offset) / 60;
  std::snprintf(buf, sizeof buf, " %c%02ld%02ld ", sign, minutes / 60, minutes % 60);
  out += buf;
  out += local->zoneName;
  return out;
}

void LoadTimeZone() { local_time_platform::LoadZone(); }

}  // namespace qc
