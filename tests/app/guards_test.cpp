/*
 * Runs the endpoint and login guards against a stub configuration and compares what they print and
 * how they fail. Each table row sets the stub's flags; the guards then run in order with their
 * output kept in a string stream, and the first one to throw ends the run, so a missing endpoint
 * hides a missing login. The colour test changes the process-wide colour setting and puts it back,
 * because the hints are compared as plain text.
 */
#include "app/guards.h"

#include <sstream>

#include <gtest/gtest.h>

#include "support/failure.h"
#include "terminal/color.h"

namespace qc {
namespace {

struct FixedState : ConfigChecker {
  bool endpoint = true, loggedIn = true;
  bool HasAPIEndpoint() override { return endpoint; }
  bool HasOrganization() override { return true; }
  bool HasSpace() override { return true; }
  bool IsLoggedIn() override { return loggedIn; }
};

struct GuardCase {
  const char* name;
  bool endpoint, loggedIn;
  std::string output;  // empty: both guards pass
};

// The guards in the order the dispatcher applies them.
std::string RunGuards(FixedState& state, bool& failedQuietly) {
  std::istringstream in;
  std::ostringstream out;
  auto ui = NewUI(in, out);
  failedQuietly = false;
  try {
    PanicOnNoEndpoint(state, *ui);
    PanicOnNotLoggedIn(state, *ui);
  } catch (const CommandFailure& f) {
    // Quiet means status 1 with neither a message nor a leading FAILED; a CommandFailure of
    // another shape leaves the flag false and fails the row.
    failedQuietly = f.status() == 1 && !f.hasMessage() && !f.leadsWithFailed();
  }
  return out.str();
}

TEST(Guards, PrintTheirHintThenFailQuietly) {
  ASSERT_FALSE(ColorsEnabled());
  const std::vector<GuardCase> cases = {
      {"all set", true, true, ""},
      {"no endpoint", false, true, "No API endpoint set. Use 'halcyra api' to set an endpoint.\n\n"},
      {"no endpoint, not logged in", false, false, "No API endpoint set. Use 'halcyra api' to set an endpoint.\n\n"},
      {"not logged in", true, false, "Not logged in. Use 'halcyra login' to log in.\n\n"},
  };
  for (const GuardCase& c : cases) {
    FixedState state;
    state.endpoint = c.endpoint;
    state.loggedIn = c.loggedIn;
    bool failed = false;
    EXPECT_EQ(RunGuards(state, failed), c.output) << c.name;
    EXPECT_EQ(failed, !c.output.empty()) << c.name;
  }
}

TEST(Guards, CommandPromptIsColouredWhenColoursAreOn) {
  const std::string saved = UserAskedForColors;
  UserAskedForColors = "true";
  InitColorSupport();
  const std::string prompt = CommandPrompt("login");
  // Restored before the expectations, and InitColorSupport has to run again for the old value to
  // take effect; the last expectation below relies on it.
  UserAskedForColors = saved;
  InitColorSupport();
  EXPECT_NE(prompt, "halcyra login");
  EXPECT_NE(prompt.find('\x1b'), std::string::npos);
  EXPECT_EQ(Decolorize(prompt), "halcyra login");
  EXPECT_EQ(CommandPrompt("login"), "halcyra login");
}

}  // namespace
}  // namespace qc
