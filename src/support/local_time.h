// Local time in the process's zone: "2015-06-01 14:03:09 +0200 CEST".
#pragma once

#include <cstdint>
#include <string>

namespace qc {

// `seconds` since the epoch; `nanos` printed after a point with trailing zeros dropped when
// `withFraction` and not zero.
std::string FormatLocalTime(int64_t seconds, int64_t nanos = 0, bool withFraction = false);

// Reads the process's time zone now, on the calling thread. Done before starting threads
// whose libraries work with dates (the TLS library checks certificates' validity): the
// system's zone data is then set up once, here, and only read by every thread afterwards.
void LoadTimeZone();

}  // namespace qc
