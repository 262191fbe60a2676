// Shared pieces of the integration tests of the public IP, volume, namespace, info and logs
// commands: an initialised world with a running simulator, injected answers, the requests the
// simulator received, and containers made directly through the service.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e::resources {

using Args = std::vector<std::string>;
using nlohmann::json;

inline const std::string kLoginProblem =
    "FAILED\nA problem occurred with your login state. Your session might have expired, or there might be a "
    "different problem. Use \"halcyra login\" to log in again.\n";

// A failing answer whose body holds percent signs and format verbs: it must print verbatim.
inline const std::string kOddBody = "{\"message\":\"disk 100% full %d %s %v\"}";
inline const std::string kOddBodyOutput = "FAILED\n\n" + kOddBody + "\n\n";

inline std::string joined(const Args& args) {
  std::string text;
  for (const auto& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

class ServiceWorld : public testing::Test {
 protected:
  void SetUp() override {
    sim = std::make_unique<Sim>(world);
    RunResult init = sim->init();
    ASSERT_EQ(init.status, 0) << init.out << init.err;
    sim->admin("DELETE", "/admin/requests");
  }

  // API requests with `method` to `path` are answered with `status` and `body`, `count` times
  // (0: until cleared).
  void answer(const std::string& method, const std::string& path, int status, const std::string& body,
              int count = 1) {
    json fault = {{"port", "api"},    {"method", method}, {"path", path},
                  {"status", status}, {"body", body},     {"count", count}};
    sim->admin("POST", "/admin/faults", fault.dump());
  }
  void clearAnswers() { sim->admin("DELETE", "/admin/faults"); }

  // The API requests received since the last call, oldest first.
  std::vector<json> takeRequests() {
    std::vector<json> api;
    for (const json& entry : json::parse(sim->admin("GET", "/admin/requests")))
      if (entry.value("port", "") == "api") api.push_back(entry);
    sim->admin("DELETE", "/admin/requests");
    return api;
  }

  // The one API request of a command; fails the test when there was not exactly one.
  json onlyRequest() {
    std::vector<json> api = takeRequests();
    EXPECT_EQ(api.size(), 1u) << json(api).dump();
    return api.empty() ? json::object() : api.back();
  }

  // The logged-in user's space as the simulator holds it.
  json space() { return json::parse(sim->admin("GET", "/admin/spaces/space-guid")); }

  // Makes a one-instance group `group` directly through the service (not through the plug-in)
  // and returns the name of its container.
  std::string makeContainer(const std::string& group) {
    Sim::ClientCerts certs = sim->clientCerts();
    json body = {{"Name", group}, {"Image", "registry.sim.local/ns/app"}, {"NumberInstances", {{"Desired", "1"}}}};
    RunResult r = world.runProgram({"/usr/bin/curl", "-sS", "--noproxy", "*", "--cacert", certs.ca, "--cert",
                                    certs.cert, "--key", certs.key, "-o", "/dev/null", "-w", "%{http_code}", "-X",
                                    "POST", "-H", "Content-Type: application/json", "-H", "X-Auth-Token: test-token",
                                    "-H", "X-Auth-Project-Id: space-guid", "-d", body.dump(),
                                    "https://127.0.0.1:8443/v3/containers/groups"});
    EXPECT_EQ(r.out, "201") << r.err;
    takeRequests();
    return group + "-1";
  }

  World world;
  std::unique_ptr<Sim> sim;  // stopped before the world goes
};

}  // namespace e2e::resources
