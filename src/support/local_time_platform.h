// The system calls behind support/local_time.h, one implementation per platform
// (local_time_posix.cpp and local_time_win32.cpp).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace qc::local_time_platform {

// A moment in the process's time zone, as read from TZ at the call.
struct LocalTime {
  std::tm fields{};        // calendar fields
  long offsetSeconds = 0;  // east of UTC
  std::string zoneName;    // abbreviation, e.g. "CEST"; empty when unknown
};

// `seconds` since the epoch in the process's zone, or nothing when the system cannot say.
std::optional<LocalTime> ToLocalTime(int64_t seconds);

// Reads the zone from TZ (or the system's default) into the C library's state.
void LoadZone();

}  // namespace qc::local_time_platform
