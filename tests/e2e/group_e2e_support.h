// Shared pieces of the group and route integration tests: the initialised world and groups
// made through the plug-in.
#pragma once

#include <string>

#include "service_fixture.h"

namespace e2e {

// A failing answer whose body holds percent signs and format verbs, printed verbatim.
inline const std::string kOddBody = "{\"message\":\"quota 100% used %d %s %v\"}";
inline const std::string kOddBodyOutput = "FAILED\n\n" + kOddBody + "\n\n";

class SimWorld : public InitialisedWorld {
 protected:
  // The registry holds the image the groups are made of ("ns/app" is the registry's
  // ns/app), as though the space had pushed it: the service makes no group of an image its
  // registry lacks.
  void SetUp() override {
    InitialisedWorld::SetUp();
    if (!HasFatalFailure()) sim->admin("POST", "/admin/spaces/space-guid", R"({"images":["ns/app"]})");
  }

  // Creates group `name` through the plug-in and forgets the request.
  void createGroup(const std::string& name) {
    RunResult r = world.run({"group", "create", "--name", name, "ns/app"});
    ASSERT_EQ(r.status, 0) << r.out;
    takeRequests();
  }
};

}  // namespace e2e
