// Local time in the process's zone: "2015-06-01 14:03:09 +0200 CEST".
#pragma once

#include <cstdint>
#include <string>

namespace qc {

// `seconds` since the epoch; `nanos` printed after a point with trailing zeros dropped when
// `withFraction` and not zero.
std::string FormatLocalTime(int64_t seconds, int64_t nanos = 0, bool withFraction = false);

}  // namespace qc
