// Namespace commands against the simulator: both print the namespace the service answers with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource_e2e_support.h"

namespace e2e::resources {
namespace {

using NamespaceCommands = ServiceWorld;

TEST_F(NamespaceCommands, SetThenGetPrintTheServicesValue) {
  // The space starts without a namespace, so the value found later can only come from the set
  // command.
  sim->admin("POST", "/admin/spaces/space-guid", R"({"namespace":null})");
  RunResult r = world.run({"namespace", "set", "team_blue"});
  EXPECT_EQ(r.out, "team_blue\n");
  EXPECT_EQ(r.status, 0);
  json sent = onlyRequest();
  EXPECT_EQ(sent["method"], "PUT");
  EXPECT_EQ(sent["target"], "/v3/registry/namespaces/team_blue");
  EXPECT_EQ(space()["namespace"], "team_blue");

  // Words after "get" are ignored: they cause no usage error and do not show up in the request's
  // target.
  r = world.run({"namespace", "get", "ignored", "words"});
  EXPECT_EQ(r.out, "team_blue\n");
  EXPECT_EQ(r.status, 0);
  sent = onlyRequest();
  EXPECT_EQ(sent["method"], "GET");
  EXPECT_EQ(sent["target"], "/v3/registry/namespaces");
}

TEST_F(NamespaceCommands, PrintsTheReplyMemberNotTheTypedWord) {
  struct Case {
    Args args;
    std::string method, path;
    int status;
    std::string body, out;
  };
  // In the first case "typed" is sent but "granted" is printed, which tells the reply's value from
  // an echo of the argument. The number 42 is not turned into text but gives the empty line.
  const std::vector<Case> cases = {
      {{"namespace", "set", "typed"},
       "PUT",
       "/v3/registry/namespaces/typed",
       201,
       R"({"namespace":"granted"})",
       "granted\n"},
      {{"namespace", "get"}, "GET", "/v3/registry/namespaces", 200, R"({"namespace":"n","other":{"x":1}})", "n\n"},
      // Missing, not a string, or not JSON: an empty line, no failure.
      {{"namespace", "get"}, "GET", "/v3/registry/namespaces", 200, R"({"other":"x"})", "\n"},
      {{"namespace", "get"}, "GET", "/v3/registry/namespaces", 200, R"({"namespace":42})", "\n"},
      {{"namespace", "set", "typed"}, "PUT", "/v3/registry/namespaces/typed", 201, "created", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args) + " <- " + c.body);
    answer(c.method, c.path, c.status, c.body);
    RunResult r = world.run(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(NamespaceCommands, LoginProblemOtherStatusesAndWrongSuccessCodesFail) {
  // Each command is answered with the other's success code: 201 is right for set but not for get,
  // and 200 the reverse.
  expectRefusals({{{"namespace", "get"}, "GET", "/v3/registry/namespaces", 201},
                  {{"namespace", "set", "typed"}, "PUT", "/v3/registry/namespaces/typed", 200}},
                 {401, 409});
}

TEST_F(NamespaceCommands, TypedNamespaceIsOnePathSegment) {
  // Each "/" must become "%2F". Sent raw, the dot segments could resolve to
  // /v3/registry/containers/usage, a different resource. The command's own output does not matter
  // here, only the target that was sent.
  world.run({"namespace", "set", "x/../../containers/usage"});
  EXPECT_EQ(onlyRequest()["target"], "/v3/registry/namespaces/x%2F..%2F..%2Fcontainers%2Fusage");
}

}  // namespace
}  // namespace e2e::resources
