// Standard output that cannot be written (here /dev/full, as on a full disk): whatever the
// command, it ends with the reason on standard error and status 1, and init stops at its first
// line, before it asks the service for anything or replaces any file. A standard output closed
// at the start fails the same way, whatever else is closed with it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "fault_support.h"
#include "harness.h"

namespace e2e::faults {
namespace {

class UnwritableOutput : public InitialisedWorld {
 protected:
  UnwritableOutput() : InitialisedWorld({"--namespace", "team"}) {}
  void SetUp() override {
    E2E_SKIP_ON_WINDOWS_BUILD("standard output on /dev/full, given by a shell to the POSIX program");
    InitialisedWorld::SetUp();
  }

  RunResult runIntoFullDisk(const Args& args) {
    Args argv{"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh", PosixPlugin()};
    argv.insert(argv.end(), args.begin(), args.end());
    return world.runProgram(argv);
  }
};

TEST_F(UnwritableOutput, EndsTheCommandWithTheReasonOnStandardError) {
  sim->admin("POST", "/admin/spaces/space-guid", R"({"volumes": ["v1", "v2"]})");
  sim->admin("DELETE", "/admin/requests");
  const auto before = snapshot(world.home());
  const Args commands[] = {{"init"}, {"volume", "list"},       {"group", "list"}, {"namespace", "get"}, {"info"},
                           {"help"}, {"volume", "rm", "none"}, {"volume"},        {"SendMetadata"}};
  for (const Args& args : commands) {
    SCOPED_TRACE(joined(args));
    RunResult r = runIntoFullDisk(args);
    expectOrderlyEnd(r);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Could not write to standard output: No space left on device\n");
  }
  EXPECT_EQ(snapshot(world.home()), before);
  for (const nlohmann::json& request : nlohmann::json::parse(sim->admin("GET", "/admin/requests")))
    EXPECT_NE(request.value("port", ""), "refresh") << "init went on after its first line";
}

TEST_F(UnwritableOutput, ClosedOutputFailsLikeAnUnwritableOne) {
  sim->admin("POST", "/admin/spaces/space-guid", R"({"volumes": ["v1", "v2"]})");
  answer("GET", "/v3/containers/web-1/logs", 200, "a line of the log\n", 0);
  const Args commands[] = {{"logs", "web-1"}, {"volume", "list"}, {"info"}};
  // Standard output alone, or standard input too: the lowest free descriptors a connection
  // opened later would take.
  for (const char* closing : {">&-", "<&- >&-"}) {
    for (const Args& args : commands) {
      SCOPED_TRACE(std::string(closing) + " " + joined(args));
      Args argv{"/bin/sh", "-c", std::string("exec \"$@\" ") + closing, "sh", PosixPlugin()};
      argv.insert(argv.end(), args.begin(), args.end());
      RunResult r = world.runProgram(argv);
      expectOrderlyEnd(r);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "Could not write to standard output: Bad file descriptor\n");
    }
  }
}

// A change whose outcome could not be told is not made: with standard output closed (or open
// for reading only) at the start, a command that changes state ends with the write failure
// before it sends anything. A command that only reads still asks the service.
TEST_F(UnwritableOutput, ClosedOutputChangesNothing) {
  sim->admin("POST", "/admin/spaces/space-guid", R"({"volumes": ["v1", "v2"]})");
  static_cast<void>(takeRequests());
  const Args changes[] = {{"ip", "request"},
                          {"volume", "create", "v9"},
                          {"group", "rm", "web"},
                          {"route", "map", "-n", "web", "-d", "example.net", "web"}};
  for (const char* closing : {">&-", "1</dev/null"}) {
    for (const Args& args : changes) {
      SCOPED_TRACE(std::string(closing) + " " + joined(args));
      Args argv{"/bin/sh", "-c", std::string("exec \"$@\" ") + closing, "sh", PosixPlugin()};
      argv.insert(argv.end(), args.begin(), args.end());
      RunResult r = world.runProgram(argv);
      expectOrderlyEnd(r);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "Could not write to standard output: Bad file descriptor\n");
      EXPECT_EQ(takeRequests().size(), 0u);
    }
  }
  RunResult r = world.runProgram({"/bin/sh", "-c", "exec \"$@\" >&-", "sh", PosixPlugin(), "volume", "list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(onlyRequest().value("path", ""), "/v3/volumes/json");
}

}  // namespace
}  // namespace e2e::faults
