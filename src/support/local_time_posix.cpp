#include "support/local_time_platform.h"

#include <time.h>

namespace qc::local_time_platform {

std::optional<LocalTime> ToLocalTime(int64_t seconds) {
  // The zone is read from TZ on each call, so a change of TZ during the process is seen.
  ::tzset();
  std::time_t t = static_cast<std::time_t>(seconds);
  LocalTime local;
  if (!::localtime_r(&t, &local.fields)) return std::nullopt;
  local.offsetSeconds = local.fields.tm_gmtoff;
  local.zoneName = local.fields.tm_zone ? local.fields.tm_zone : "";
  return local;
}

void LoadZone() { ::tzset(); }

}  // namespace qc::local_time_platform
