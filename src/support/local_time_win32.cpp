// Local time with the C runtime of Windows: TZ (when set) or the system's zone, the offset
// from the difference between the local fields and the moment, the zone's name from _tzname.
#include <time.h>

#include "support/local_time_platform.h"

namespace qc::local_time_platform {

std::optional<LocalTime> ToLocalTime(int64_t seconds) {
  ::_tzset();
  const __time64_t t = static_cast<__time64_t>(seconds);
  LocalTime local;
  if (::_localtime64_s(&local.fields, &t) != 0) return std::nullopt;
  std::tm asUtc = local.fields;
  const __time64_t fieldsAsUtc = ::_mkgmtime64(&asUtc);
  if (fieldsAsUtc == -1) return std::nullopt;
  local.offsetSeconds = static_cast<long>(fieldsAsUtc - t);
  const char* name = ::_tzname[local.fields.tm_isdst > 0 ? 1 : 0];
  local.zoneName = name ? name : "";
  return local;
}

void LoadZone() { ::_tzset(); }

}  // namespace qc::local_time_platform
