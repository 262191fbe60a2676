// How a failure that reached the dispatcher ends the process: silent integer statuses, the
// guards' quiet marker, and every other text shown on standard output.
#include "core/failure_handler.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "../terminal/fd_redirect.h"
#include "core/command_failure.h"

namespace qc {
namespace {

TEST(FailureHandler, IntegersAreSilentStatusesOtherTextIsShown) {
  struct Case {
    std::string text;
    int status;
    std::string shown;
  };
  const Case cases[] = {
      {"1", 1, ""},
      {"3", 3, ""},
      {"+4", 4, ""},
      {"-1", -1, ""},
      {"0", 0, ""},
      {"9223372036854775807", -1, ""},  // in range: the low bits are what the system keeps
      {kQuietFailure, 1, ""},
      {"9223372036854775808", 1, "9223372036854775808\n"},  // past the 64-bit range: shown
      {"12a", 1, "12a\n"},
      {" 5", 1, " 5\n"},
      {"+-5", 1, "+-5\n"},
      {"-", 1, "-\n"},
      {"", 1, "\n"},
      {"This shouldn't print anything.", 1, "This shouldn't print anything.\n"},
      {"Group not found: %s", 1, "Group not found: %s\n"},
  };
  for (const auto& c : cases) {
    qc::testing::FdRedirect out(STDOUT_FILENO);
    EXPECT_EQ(exitStatusForFailure(c.text), c.status) << c.text;
    EXPECT_EQ(out.text(), c.shown) << c.text;
  }
}

}  // namespace
}  // namespace qc
