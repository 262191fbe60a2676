// Shared pieces of the integration tests of the public IP, volume, namespace, info and logs
// commands: the initialised world and containers made directly through the service.
#pragma once

#include <string>
#include <vector>

#include "service_fixture.h"

namespace e2e::resources {

// A failing answer whose body holds percent signs and format verbs: it must print verbatim.
inline const std::string kOddBody = "{\"message\":\"disk 100% full %d %s %v\"}";
inline const std::string kOddBodyOutput = "FAILED\n\n" + kOddBody + "\n\n";

// A command, the request whose answer is injected, and a success status that is not the
// command's own (0: none).
struct Refusable {
  Args args;
  std::string method, path;
  int otherSuccess = 0;
};

class ServiceWorld : public InitialisedWorld {
 protected:
  explicit ServiceWorld(Args simArgs = {}) : InitialisedWorld(std::move(simArgs)) {}

  // Each command, answered with each of `statuses` and then with its other success status,
  // fails with exit status 1: the login-problem text for 401, the answer's body verbatim
  // otherwise.
  void expectRefusals(const std::vector<Refusable>& commands, const std::vector<int>& statuses) {
    for (const Refusable& c : commands) {
      SCOPED_TRACE(joined(c.args));
      std::vector<int> all = statuses;
      if (c.otherSuccess != 0) all.push_back(c.otherSuccess);
      for (int status : all) {
        answer(c.method, c.path, status, kOddBody);
        RunResult r = world.run(c.args);
        EXPECT_EQ(r.out, status == 401 ? kLoginProblem : kOddBodyOutput) << status;
        EXPECT_EQ(r.status, 1);
      }
    }
  }

  // Makes a one-instance group `group` directly through the service (not through the plug-in)
  // and returns the name of its container.
  std::string makeContainer(const std::string& group) {
    Sim::ClientCerts certs = sim->clientCerts();
    // An image of the registry, as though the space had pushed it.
    sim->admin("POST", "/admin/spaces/space-guid", R"({"images":["registry.sim.local/ns/app"]})");
    json body = {{"Name", group}, {"Image", "registry.sim.local/ns/app"}, {"NumberInstances", {{"Desired", "1"}}}};
    RunResult r = world.runProgram({"/usr/bin/curl",
                                    "-sS",
                                    "--noproxy",
                                    "*",
                                    "--cacert",
                                    certs.ca,
                                    "--cert",
                                    certs.cert,
                                    "--key",
                                    certs.key,
                                    "-o",
                                    "/dev/null",
                                    "-w",
                                    "%{http_code}",
                                    "-X",
                                    "POST",
                                    "-H",
                                    "Content-Type: application/json",
                                    "-H",
                                    "X-Auth-Token: test-token",
                                    "-H",
                                    "X-Auth-Project-Id: space-guid",
                                    "-d",
                                    body.dump(),
                                    "https://127.0.0.1:8443/v3/containers/groups"});
    EXPECT_EQ(r.out, "201") << r.err;
    takeRequests();
    return group + "-1";
  }
};

}  // namespace e2e::resources
