// The world most integration tests start from: a running simulator, init done through the
// plug-in, and helpers to inject the simulator's answers and read the requests it received.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace e2e {

using nlohmann::json;

inline const std::string kLoginProblem =
    "FAILED\nA problem occurred with your login state. Your session might have expired, or there might be a "
    "different problem. Use \"halcyra login\" to log in again.\n";

class InitialisedWorld : public testing::Test {
 protected:
  // `simArgs` are passed to the simulator.
  explicit InitialisedWorld(Args simArgs = {}) : simArgs_(std::move(simArgs)) {}

  void SetUp() override {
    sim = std::make_unique<Sim>(world, simArgs_);
    RunResult init = sim->init();
    ASSERT_EQ(init.status, 0) << init.out << init.err;
    regHost = json::parse(world.readFile(kSettingsFile)).at("reg_host");
    sim->admin("DELETE", "/admin/requests");
  }

  // API requests with `method` to `path` are answered with `status` and `body`, `count` times
  // (0: until cleared).
  void answer(const std::string& method, const std::string& path, int status, const std::string& body, int count = 1) {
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

  // The logged-in user's space as the simulator holds it.
  json space() { return json::parse(sim->admin("GET", "/admin/spaces/space-guid")); }

  World world;
  std::unique_ptr<Sim> sim;  // stopped before the world goes
  std::string regHost;       // the registry host init stored

 private:
  Args simArgs_;
};

}  // namespace e2e
