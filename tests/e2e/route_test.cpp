// route map and unmap against the simulator: body, path and headers sent, the success
// messages, failures by status, and the key-pair failure printed without "FAILED".
#include <filesystem>

#include "group_e2e_support.h"

namespace e2e {
namespace {

// Each test starts from a running simulator that already holds the group g1, so a route command
// has something to act on. Tests that call onlyRequest() straight after one command rely on set-up
// leaving no API request behind.
class Route : public SimWorld {
 protected:
  void SetUp() override {
    SimWorld::SetUp();
    // A fatal assertion in the base set-up only returns from that function, so without this check
    // the group would be created in a world that failed to start.
    if (HasFatalFailure()) return;
    createGroup("g1");
  }
};

// --hostname and -n set the same value and the later one wins, so "www" is sent and "old" is
// dropped. The argument after the group name is ignored. The last check reads the simulator's own
// state, showing that the route was stored and not just reported.
TEST_F(Route, MapSendsHostAndDomainAndNamesTheRoute) {
  RunResult r = world.run({"route", "map", "--hostname", "old", "-n", "www", "-d", "example.org", "g1", "extra"});
  json request = onlyRequest();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "OK\nRoute 'www.example.org' was mapped to container 'g1'.\n");
  EXPECT_EQ(request["method"], "POST");
  EXPECT_EQ(request["path"], "/v3/containers/groups/g1/maproute");
  EXPECT_EQ(request["body"], R"({"domain":"example.org","host":"www"})");
  EXPECT_EQ(header(request, "Accept"), "application/json");
  EXPECT_EQ(header(request, "Content-Type"), "application/json");
  EXPECT_EQ(header(request, "X-Auth-Token"), "<absent>");
  EXPECT_EQ(header(request, "X-Auth-Project-Id"), "<absent>");
  EXPECT_EQ(space()["groups"][0]["Routes"], "www.example.org");
}

TEST_F(Route, UnmapAfterMap) {
  ASSERT_EQ(world.run({"route", "map", "-n", "www", "--domain", "example.org", "g1"}).status, 0);
  // Drops the request made by map; otherwise onlyRequest() would count two and fail.
  takeRequests();
  // The options are spelt with one dash or two and with "=", which must give the same body as the
  // separate-value form.
  RunResult r = world.run({"route", "unmap", "-domain=example.org", "--n=www", "g1"});
  json request = onlyRequest();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "OK\nUnmap route request was submitted for 'g1'.\n");
  EXPECT_EQ(request["path"], "/v3/containers/groups/g1/unmaproute");
  EXPECT_EQ(request["body"], R"({"domain":"example.org","host":"www"})");
  EXPECT_EQ(space()["groups"][0]["Routes"], "");
}

// The name shown is host, a dot and domain, so two empty texts leave just ".". The simulator
// refuses such a request, hence the injected 200 for the second run.
TEST_F(Route, MapWithoutOptionsSendsEmptyTextsAndNamesALoneDot) {
  RunResult refused = world.run({"route", "map", "g1"});
  json request = onlyRequest();
  EXPECT_EQ(request["body"], R"({"domain":"","host":""})");
  EXPECT_EQ(refused.status, 1);  // the simulator wants both texts
  EXPECT_EQ(refused.out.rfind("FAILED\n\n{", 0), 0u) << refused.out;

  answer("POST", "/v3/containers/groups/g1/maproute", 200, "");
  RunResult r = world.run({"route", "map", "g1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "OK\nRoute '.' was mapped to container 'g1'.\n");
}

// For map both 200 and 201 mean success, for unmap only 200: a 201 to unmap is reported as a
// failure with its body. Successful rows get the same odd body, which shows that success output
// never includes it.
TEST_F(Route, SuccessCodesDifferBetweenMapAndUnmap) {
  struct {
    std::string sub;
    int status;
    std::string out;
    int exit;
  } cases[] = {
      {"map", 200, "OK\nRoute 'www.example.org' was mapped to container 'g1'.\n", 0},
      {"map", 201, "OK\nRoute 'www.example.org' was mapped to container 'g1'.\n", 0},
      {"unmap", 200, "OK\nUnmap route request was submitted for 'g1'.\n", 0},
      {"unmap", 201, kOddBodyOutput, 1},
      {"map", 401, kLoginProblem, 1},
      {"unmap", 401, kLoginProblem, 1},
      {"map", 409, kOddBodyOutput, 1},
      {"unmap", 500, kOddBodyOutput, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sub + " " + std::to_string(c.status));
    // The sub-command is the start of the last path segment: "map" gives ".../g1/maproute".
    answer("POST", "/v3/containers/groups/g1/" + c.sub + "route", c.status, kOddBody);
    RunResult r = world.run({"route", c.sub, "-n", "www", "-d", "example.org", "g1"});
    EXPECT_EQ(r.status, c.exit);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(Route, NamesAreSentAsOnePathSegment) {
  RunResult r = world.run({"route", "map", "-n", "www", "-d", "example.org", "g1/maproute?x"});
  json request = onlyRequest();
  EXPECT_EQ(r.status, 1);  // no such group
  // The raw target is compared because the escapes matter: "/" becomes %2F and "?" becomes %3F, so
  // the name can neither add a path segment nor start a query.
  EXPECT_EQ(request["target"], "/v3/containers/groups/g1%2Fmaproute%3Fx/maproute");
  EXPECT_EQ(request["query"], "");
}

TEST_F(Route, MissingGroupNameAndParserErrorsSendNothing) {
  for (const char* sub : {"map", "unmap"}) {
    SCOPED_TRACE(sub);
    // "www" is taken as the value of -n, so no group name remains. This gives status 1 and a
    // message on standard output, while the parser errors below give status 2 and use standard
    // error.
    RunResult missing = world.run({"route", sub, "-n", "www"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "FAILED\nSpecify a group name and try again.\n");

    RunResult bad = world.run({"route", sub, "-x", "g1"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("flag provided but not defined: -x\nUsage of plugin_command:\n", 0), 0u) << bad.err;

    // The option comes last and so has no value; the message names it with one dash although two
    // were typed.
    RunResult needs = world.run({"route", sub, "--domain"});
    EXPECT_EQ(needs.status, 2);
    EXPECT_EQ(needs.err.rfind("flag needs an argument: -domain\n", 0), 0u) << needs.err;
  }
  // Checked once after the loop, this covers all six runs.
  EXPECT_TRUE(takeRequests().empty());
}

TEST_F(Route, HelpListsTheOptions) {
  RunResult r = world.run({"route", "map", "--help"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "Usage of plugin_command:\n"
            "  -d=\"\": domain name for the route(shorthand)\n"
            "  -domain=\"\": domain name for the route\n"
            "  -hostname=\"\": host name for the route\n"
            "  -n=\"\": host name for the route(shorthand)\n");
}

// The commands must stop before sending anything when the certificate is gone, for map and unmap
// alike.
TEST_F(Route, KeyPairFailureIsTwoPlainLines) {
  std::filesystem::remove(world.home() + "/.vyx/certs/127.0.0.1/cert.pem");
  for (const char* sub : {"map", "unmap"}) {
    RunResult r = world.run({"route", sub, "-n", "www", "-d", "example.org", "g1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Error loading client key pair\n", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    // Two newlines alone would also fit an empty second line. That output would be exactly the
    // compared length, so being longer proves that the second line holds a reason.
    EXPECT_GT(r.out.size(), std::string("Error loading client key pair\n\n").size()) << r.out;
    EXPECT_EQ(r.out.find("FAILED"), std::string::npos) << r.out;
  }
  EXPECT_TRUE(takeRequests().empty());
}

TEST_F(Route, TraceShowsTheStepsInOrder) {
  RunResult r = world.run({"route", "map", "-n", "www", "-d", "example.org", "g1"}, {{"HALCYRA_TRACE", "true"}});
  EXPECT_EQ(r.status, 0) << r.out;
  size_t at = 0;
  // Labels with an open bracket are prefixes, as the text after them varies from run to run.
  for (const char* label : {"parsed_domain [example.org]", "parsed_host [www]", "parsed_group_name [g1]", "Cert:  [",
                            "Url [https://127.0.0.1:8443/v3/containers/groups/g1/maproute]", "Request Header [",
                            "Response Status [201", "Response Header ["}) {
    size_t found = r.err.find(label, at);
    EXPECT_NE(found, std::string::npos) << label << "\n" << r.err;
    // Each search starts at the previous match, so a label that appears only earlier counts as
    // missing. After a miss the position stays put and the remaining labels are still checked.
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
}  // namespace e2e
