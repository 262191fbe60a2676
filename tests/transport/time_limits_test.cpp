// The time limits: their defaults, the test variable's form, and how a limit reads.
#include "transport/time_limits.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

using std::chrono::milliseconds;

// A limit keeps its default unless an entry gives it a positive whole number of milliseconds. A
// bad entry is skipped without stopping the ones after it, so "handshake=250,,bogus,stall=9" still
// sets stall to 9, and a repeated name takes its last good value.
TEST(TimeLimits, TestTextReplacesOnlyTheLimitsItNamesWell) {
  struct Case {
    const char* text;
    long long connect, handshake, stall, versionFetch, cfCheck;
  } cases[] = {
      {"", 30000, 10000, 120000, 15000, 30000},
      {"connect=300,handshake=200,stall=500,version-fetch=400,cf-check=600", 300, 200, 500, 400, 600},
      {"stall=700", 30000, 10000, 700, 15000, 30000},
      {"cf-check=250", 30000, 10000, 120000, 15000, 250},
      {"connect=300,connect=100", 100, 10000, 120000, 15000, 30000},
      // Ignored: unknown names, zero, signs, fractions, units, missing values, no "=" at all.
      {"retry=5,connect=0,handshake=-1,stall=1.5,version-fetch=2s,connect=,stall,cf-check=0", 30000, 10000, 120000,
       15000, 30000},
      {"handshake=250,,bogus,stall=9", 30000, 250, 9, 15000, 30000},
  };
  for (const Case& c : cases) {
    // The checks below don't stop the loop on failure, so the trace tells which row's text a
    // failed one belongs to.
    SCOPED_TRACE(c.text);
    const TimeLimits limits = TimeLimitsFrom(c.text);
    EXPECT_EQ(limits.connect, milliseconds(c.connect));
    EXPECT_EQ(limits.handshake, milliseconds(c.handshake));
    EXPECT_EQ(limits.stall, milliseconds(c.stall));
    EXPECT_EQ(limits.versionFetch, milliseconds(c.versionFetch));
    EXPECT_EQ(limits.cfCheck, milliseconds(c.cfCheck));
  }
}

TEST(TimeLimits, DurationsReadInSecondsFromOneSecondOn) {
  struct Case {
    long long ms;
    const char* text;
  } cases[] = {{300, "300 ms"},  {999, "999 ms"},     {1000, "1 s"},    {1500, "1.5 s"},
               {1250, "1.25 s"}, {10001, "10.001 s"}, {120000, "120 s"}};
  for (const Case& c : cases) EXPECT_EQ(DurationText(milliseconds(c.ms)), c.text);
}

}  // namespace
}  // namespace qc
