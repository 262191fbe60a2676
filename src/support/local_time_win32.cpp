// Local time with the C runtime of Windows: TZ (when set) or the system's zone, the offset
// from the difference between the local fields and the moment. The zone's name is the one TZ
// gives when it is set (read here: some C runtimes keep only the first letters of it in
// _tzname), else the runtime's _tzname.
#include <time.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "support/local_time_platform.h"

namespace qc::local_time_platform {
namespace {

// The standard or daylight name of a TZ value "tzn[+|-]hh[:mm[:ss]][dzn]", e.g. "CET-1CEST";
// empty when TZ is unset, names none or has another form (the runtime's own name serves then).
std::string nameFromTz(bool daylight) {
  const char* tz = std::getenv("TZ");
  if (!tz) return std::string();
  std::string_view rest(tz);
  auto letters = [&rest] {
    size_t n = 0;
    while (n < rest.size() && std::isalpha(static_cast<unsigned char>(rest[n]))) ++n;
    std::string_view run = rest.substr(0, n);
    rest.remove_prefix(n);
    return run;
  };
  const std::string_view standard = letters();
  if (!rest.empty() && std::string_view("+-0123456789").find(rest.front()) == std::string_view::npos) return {};
  if (!daylight) return std::string(standard);
  while (!rest.empty() && std::string_view("+-:0123456789").find(rest.front()) != std::string_view::npos)
    rest.remove_prefix(1);
  return std::string(letters());
}

}  // namespace

std::optional<LocalTime> ToLocalTime(int64_t seconds) {
  ::_tzset();
  const __time64_t t = static_cast<__time64_t>(seconds);
  LocalTime local;
  if (::_localtime64_s(&local.fields, &t) != 0) return std::nullopt;
  std::tm asUtc = local.fields;
  const __time64_t fieldsAsUtc = ::_mkgmtime64(&asUtc);
  if (fieldsAsUtc == -1) return std::nullopt;
  local.offsetSeconds = static_cast<long>(fieldsAsUtc - t);
  const bool daylight = local.fields.tm_isdst > 0;
  local.zoneName = nameFromTz(daylight);
  if (local.zoneName.empty()) {
    const char* name = ::_tzname[daylight ? 1 : 0];
    local.zoneName = name ? name : "";
  }
  return local;
}

void LoadZone() { ::_tzset(); }

}  // namespace qc::local_time_platform
