// Shared pieces of the group and route integration tests: an initialised world with a running
// simulator, injected answers, and the requests the simulator received.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

using Args = std::vector<std::string>;
using nlohmann::json;

inline const std::string kLoginProblem =
    "FAILED\nA problem occurred with your login state. Your session might have expired, or there might be a "
    "different problem. Use \"halcyra login\" to log in again.\n";

// A failing answer whose body holds percent signs and format verbs, printed verbatim.
inline const std::string kOddBody = "{\"message\":\"quota 100% used %d %s %v\"}";
inline const std::string kOddBodyOutput = "FAILED\n\n" + kOddBody + "\n\n";

class SimWorld : public testing::Test {
 protected:
  void SetUp() override {
    sim = std::make_unique<Sim>(world);
    RunResult init = sim->init();
    ASSERT_EQ(init.status, 0) << init.out << init.err;
    regHost = json::parse(world.readFile(".halcyra/plugins/Qel-Containers/config.json")).at("reg_host");
    sim->admin("DELETE", "/admin/requests");
  }

  // The next API request with `method` to `path` is answered with `status` and `body`.
  void answerOnce(const std::string& method, const std::string& path, int status, const std::string& body) {
    json fault = {{"port", "api"}, {"method", method}, {"path", path},
                  {"status", status}, {"body", body}, {"count", 1}};
    sim->admin("POST", "/admin/faults", fault.dump());
  }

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

  // The value of a received header, or "<absent>"; names compared ignoring case.
  static std::string header(const json& request, const std::string& name) {
    for (const json& h : request.value("headers", json::array())) {
      std::string have = h.at(0);
      if (have.size() == name.size() &&
          std::equal(have.begin(), have.end(), name.begin(), [](char a, char b) { return tolower(a) == tolower(b); }))
        return h.at(1);
    }
    return "<absent>";
  }

  // Creates group `name` through the plug-in and forgets the request.
  void createGroup(const std::string& name) {
    RunResult r = world.run({"group", "create", "--name", name, "ns/app"});
    ASSERT_EQ(r.status, 0) << r.out;
    takeRequests();
  }

  // The space of the logged-in user as the simulator holds it.
  json space() { return json::parse(sim->admin("GET", "/admin/spaces/space-guid")); }

  World world;
  std::unique_ptr<Sim> sim;
  std::string regHost;
};

}  // namespace e2e
