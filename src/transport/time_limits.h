// How long the plug-in waits on the network, on the version-file fetch and on "cf -v" before it
// gives up.
// The defaults are far beyond what a slow but working link needs; tests shorten them through
// an environment variable that exists for tests only.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qc {

struct TimeLimits {
  // From the start of a request until its TCP connection stands, the name lookup included.
  std::chrono::milliseconds connect{30'000};
  // The TLS handshake, from the TCP connection until the secured connection stands.
  std::chrono::milliseconds handshake{10'000};
  // A transfer that neither sends nor receives a byte for this long is ended.
  std::chrono::milliseconds stall{120'000};
  // The "curl" child that fetches the published version file; it is ended after this long.
  std::chrono::milliseconds versionFetch{15'000};
  // The "cf -v" check run before every command; a "cf" still running after this long is ended
  // and counts as one that could not be run.
  std::chrono::milliseconds cfCheck{30'000};
};

// For tests only: "connect=300,handshake=300,stall=500,version-fetch=400,cf-check=500"
// (milliseconds; any subset) replaces those limits for the process.
inline constexpr const char* kTestTimeLimitsVariable = "QC_TEST_TIME_LIMITS";

// The defaults with the limits that `text` names replaced; unknown names, numbers that are not
// positive decimals and malformed parts are ignored.
TimeLimits TimeLimitsFrom(std::string_view text);

// The limits of this process: TimeLimitsFrom the test variable, read once.
const TimeLimits& CurrentTimeLimits();

// A limit as the user reads it: "30 s", "1.5 s", "300 ms".
std::string DurationText(std::chrono::milliseconds limit);

}  // namespace qc
