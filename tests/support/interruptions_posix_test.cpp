// Requests to stop while interruptions are deferred: noted, then acted on when the last deferral
// ends, the way they would have been on arrival.
#include "support/interruptions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace qc {
namespace {

// Raises `signal` inside nested deferrals, reporting on standard error how far the process got.
void stopWhileDeferred(int signal) {
  {
    InterruptionsDeferred outer;
    {
      InterruptionsDeferred inner;
      std::raise(signal);
      std::fputs("survived the signal;", stderr);
    }
    std::fputs("inner deferral ended;", stderr);
  }
  std::fputs("outer deferral ended", stderr);
  std::_Exit(0);
}

TEST(InterruptionsDeferred, AStopTakesEffectWhenTheLastDeferralEnds) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(stopWhileDeferred(signal), ::testing::KilledBySignal(signal),
                "^survived the signal;inner deferral ended;$");
  }
}

TEST(InterruptionsDeferred, AnIgnoredStopStaysIgnored) {
  auto ignoredStop = [] {
    std::signal(SIGTERM, SIG_IGN);
    stopWhileDeferred(SIGTERM);
  };
  EXPECT_EXIT(ignoredStop(), ::testing::ExitedWithCode(0), "outer deferral ended$");
}

TEST(InterruptionsDeferred, NothingNotedLeavesTheActionsAsTheyWere) {
  struct sigaction before {
  }, after{};
  ::sigaction(SIGTERM, nullptr, &before);
  { InterruptionsDeferred deferred; }
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
}

}  // namespace
}  // namespace qc
