#include "support/local_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace qc {

std::string FormatLocalTime(int64_t seconds, int64_t nanos, bool withFraction) {
  // The zone is read from TZ on each call, so a change of TZ during the process is seen.
  tzset();
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::string();

  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out = buf;

  if (withFraction && nanos > 0 && nanos < 1000000000) {
    std::snprintf(buf, sizeof buf, "%09lld", static_cast<long long>(nanos));
    std::string digits = buf;
    digits.erase(digits.find_last_not_of('0') + 1);
    out += '.';
    out += digits;
  }

  long offset = tm.tm_gmtoff;
  char sign = offset < 0 ? '-' : '+';
  long minutes = std::labs(offset) / 60;
  std::snprintf(buf, sizeof buf, " %c%02ld%02ld ", sign, minutes / 60, minutes % 60);
  out += buf;
  out += tm.tm_zone ? tm.tm_zone : "";
  return out;
}

}  // namespace qc
