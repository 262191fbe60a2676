// Standard output that cannot be written (here /dev/full, as on a full disk): whatever the
// command, it ends with the reason on standard error and status 1, and init stops at its first
// line, before it asks the service for anything or replaces any file.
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
    Args argv{"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh", QC_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return world.runProgram(argv);
  }
};

TEST_F(UnwritableOutput, EndsTheCommandWithTheReasonOnStandardError) {
  sim->admin("POST", "/admin/spaces/space-guid", R"({"volumes": ["v1", "v2"]})");
  sim->admin("DELETE", "/admin/requests");
  const auto before = snapshot(world.home());
  const Args commands[] = {{"init"},          {"volume", "list"}, {"group", "list"},   {"namespace", "get"},
                           {"info"},          {"help"},           {"volume", "rm", "none"}, {"volume"},
                           {"SendMetadata"}};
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

}  // namespace
}  // namespace e2e::faults
