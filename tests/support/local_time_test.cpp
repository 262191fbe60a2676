/*
 * Compares the whole string FormatLocalTime returns with a literal, so date, time, offset and
 * abbreviation are checked together. The zone comes from the TZ environment variable, which a
 * scope guard installs before formatting and puts back afterwards. TZ belongs to the whole
 * process, so guards must not overlap between threads.
 */
#include "support/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qc {
namespace {

// Sets TZ for one test and puts the previous value back. Zones are given as POSIX rules so
// the cases do not depend on the zone database being installed.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    // Copied before setenv, which may invalidate the storage getenv points to.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
  }
  ~ZoneGuard() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
  }

 private:
  // Empty means TZ was not set at all, which is restored by removing it; a TZ set to empty text is
  // restored as such.
  std::optional<std::string> saved_;
};

// POSIX offsets count westwards, so CET-1 is one hour ahead of UTC. June falls under CEST, hence
// 12:03:09 UTC reads 14:03:09 +0200.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr int64_t kJune2015 = 1433160189;  // 2015-06-01 12:03:09 UTC

struct TimeCase {
  const char* zone;
  int64_t seconds;
  std::string text;
};

TEST(LocalTime, DateTimeOffsetAndAbbreviationOfTheZone) {
  const std::vector<TimeCase> cases = {
      {kCentralEurope, kJune2015, "2015-06-01 14:03:09 +0200 CEST"},
      {kCentralEurope, 0, "1970-01-01 01:00:00 +0100 CET"},
      {"UTC0", 0, "1970-01-01 00:00:00 +0000 UTC"},
      {"UTC0", -1, "1969-12-31 23:59:59 +0000 UTC"},
      {"EST5EDT,M3.2.0,M11.1.0", kJune2015, "2015-06-01 08:03:09 -0400 EDT"},
      {"EST5EDT,M3.2.0,M11.1.0", 1420070400, "2014-12-31 19:00:00 -0500 EST"},
      {"IST-5:30", kJune2015, "2015-06-01 17:33:09 +0530 IST"},
      {"<-03>3", kJune2015, "2015-06-01 09:03:09 -0300 -03"},
  };
  for (const auto& c : cases) {
    ZoneGuard zone(c.zone);
    EXPECT_EQ(FormatLocalTime(c.seconds), c.text) << c.zone << " " << c.seconds;
  }
}

TEST(LocalTime, FractionOnlyWhenAskedAndNotZero) {
  ZoneGuard zone("UTC0");
  struct FractionCase {
    int64_t nanos;
    bool withFraction;
    std::string text;
  };
  // Trailing zeros are dropped but leading ones stay: 120000 ns is .000120000 and prints as
  // .00012.
  const std::vector<FractionCase> cases = {
      {500000000, true, "2015-06-01 12:03:09.5 +0000 UTC"},
      {123456789, true, "2015-06-01 12:03:09.123456789 +0000 UTC"},
      {1000, true, "2015-06-01 12:03:09.000001 +0000 UTC"},
      {120000, true, "2015-06-01 12:03:09.00012 +0000 UTC"},
      {0, true, "2015-06-01 12:03:09 +0000 UTC"},
      {500000000, false, "2015-06-01 12:03:09 +0000 UTC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatLocalTime(kJune2015, c.nanos, c.withFraction), c.text) << c.nanos;
  }
}

}  // namespace
}  // namespace qc
