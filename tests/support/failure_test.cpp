// The command failure: a failure never ends the process with status 0, whatever status it
// was given, and each kind keeps what it shows.
#include "support/failure.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(CommandFailure, SilentStatusIsOneTheSystemCanCarryAndNeverZero) {
  const struct { int given, status; } cases[] = {{1, 1}, {2, 2}, {255, 255}, {0, 1}, {-1, 1}, {256, 1}, {512, 1}};
  for (const auto& c : cases) {
    CommandFailure failure = CommandFailure::Silent(c.given);
    EXPECT_EQ(failure.status(), c.status) << c.given;
    EXPECT_FALSE(failure.hasMessage());
    EXPECT_FALSE(failure.leadsWithFailed());
  }
}

TEST(CommandFailure, MessagesAreKeptAsTheyAreWithStatusOne) {
  // A message that looks like a number is text, not a status.
  CommandFailure shown = CommandFailure::Message("2");
  EXPECT_EQ(shown.status(), 1);
  EXPECT_TRUE(shown.hasMessage());
  EXPECT_EQ(shown.message(), "2");
  EXPECT_FALSE(shown.leadsWithFailed());

  CommandFailure failed = CommandFailure::Failed("Group not found: %s");
  EXPECT_EQ(failed.status(), 1);
  EXPECT_TRUE(failed.leadsWithFailed());
  EXPECT_EQ(failed.message(), "Group not found: %s");
  EXPECT_STREQ(failed.what(), "Group not found: %s");
}

}  // namespace
}  // namespace qc
