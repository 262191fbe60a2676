// The logs command against the simulator: which log it asks for, what it prints, how it fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource_e2e_support.h"

namespace e2e::resources {
namespace {

class LogsCommand : public ServiceWorld {
 protected:
  void SetUp() override {
    ServiceWorld::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would go on with a world that is not ready.
    if (HasFatalFailure()) return;
    container = makeContainer("web");
    // The two logs differ on purpose: the output log ends with a line break and the error log does
    // not, and the error log holds %d and %s, which must come out unchanged.
    json logs = {{"logs", {{container, {{"stdout", "out line\n"}, {"stderr", "err 100%d %s"}}}}}};
    sim->admin("POST", "/admin/spaces/space-guid", logs.dump());
  }
  // The key under which the logs are stored; the tests also reach this container as web-1.
  std::string container;
};

TEST_F(LogsCommand, FlagsBeforeTheIdentifierChooseTheLog) {
  struct Case {
    Args args;
    std::string target, out;
  };
  const std::string outLog = "/v3/containers/web-1/logs";
  // The command adds two line breaks to whatever the log holds: "out line" with its own gives
  // three, the error text without one gives two. Only a true stderr flag changes the request;
  // --stdout=false alone still asks for the output log. Reading of flags ends at the first other
  // word or at --.
  const std::vector<Case> cases = {
      // The body, a line break, then an empty line.
      {{"logs", "web-1"}, outLog, "out line\n\n\n"},
      {{"logs", "--stderr", "web-1"}, outLog + "?stderr", "err 100%d %s\n\n"},
      {{"logs", "-stderr=true", "web-1", "more"}, outLog + "?stderr", "err 100%d %s\n\n"},
      // After the identifier a flag is just another word, and ignored.
      {{"logs", "web-1", "--stderr"}, outLog, "out line\n\n\n"},
      {{"logs", "--stdout=false", "web-1"}, outLog, "out line\n\n\n"},
      {{"logs", "--stderr=false", "--", "web-1"}, outLog, "out line\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    RunResult r = world.run(c.args);
    EXPECT_EQ(r.out, c.out);
    // The container's error log is also written to standard output.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    json sent = onlyRequest();
    EXPECT_EQ(sent["method"], "GET");
    EXPECT_EQ(sent["target"], c.target);
  }
}

TEST_F(LogsCommand, EmptyLogPrintsTwoEmptyLines) {
  // Replaces the output log stored by SetUp with an empty one, so that just the two added line
  // breaks remain.
  sim->admin("POST", "/admin/spaces/space-guid", json({{"logs", {{container, {{"stdout", ""}}}}}}).dump());
  RunResult r = world.run({"logs", container});
  EXPECT_EQ(r.out, "\n\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LogsCommand, CommandLineProblemsSendNothing) {
  const std::string usageListing =
      "Usage of log_command:\n  -stderr=false: get error log\n  -stdout=true: get output log, default\n";
  struct Case {
    Args args;
    std::string out, err;
    int status;
  };
  // A flag that cannot be read, or -h, writes to standard error and ends with 2. In the last case
  // the flag is valid but no identifier follows, which is a usage error on standard output with
  // status 1.
  const std::vector<Case> cases = {
      {{"logs", "--follow", "web-1"}, "", "flag provided but not defined: -follow\n" + usageListing, 2},
      {{"logs", "--stderr=maybe", "web-1"},
       "",
       "invalid boolean value \"maybe\" for -stderr: parse error\n" + usageListing,
       2},
      {{"logs", "-h"}, "", usageListing, 2},
      {{"logs", "--stderr"},
       "Incorrect Usage.\nThe command options or arguments were specified incorrectly. Review the following usage "
       "information and try entering the command again.\n\nUSAGE:\n   halcyra qc logs [--stderr] "
       "CONTAINER_INSTANCE_ID\n\n",
       "",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    RunResult r = world.run(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(takeRequests().empty());
  }
}

TEST_F(LogsCommand, LoginProblemAndOtherStatusesFail) {
  answer("GET", "/v3/containers/web-1/logs", 401, kOddBody);
  RunResult r = world.run({"logs", "web-1"});
  EXPECT_EQ(r.out, kLoginProblem);
  EXPECT_EQ(r.status, 1);

  answer("GET", "/v3/containers/web-1/logs", 500, kOddBody);
  // The answer set for the path without a query also serves this request, which ends in ?stderr.
  r = world.run({"logs", "--stderr", "web-1"});
  EXPECT_EQ(r.out, kOddBodyOutput);
  EXPECT_EQ(r.status, 1);

  // The service's own answer for an unknown container.
  r = world.run({"logs", "nosuch"});
  // The body ends with a line break of its own, and the failure output adds two more, hence three.
  EXPECT_EQ(r.out, "FAILED\n\nNo such container: nosuch\n\n\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(LogsCommand, TypedIdentifierIsOnePathSegment) {
  // The typed ?stderr becomes part of the name as %3Fstderr, so it cannot choose the error log,
  // and the slashes cannot lead to a group's path.
  world.run({"logs", "../groups/web?stderr"});
  EXPECT_EQ(onlyRequest()["target"], "/v3/containers/..%2Fgroups%2Fweb%3Fstderr/logs");
}

}  // namespace
}  // namespace e2e::resources
