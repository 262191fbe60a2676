// Public IP commands against the simulator: what each sends, what it prints, and how it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resource_e2e_support.h"

namespace e2e::resources {
namespace {

using IpCommands = ServiceWorld;

// Each step needs the one before it: the address is read from the simulator's state after the
// request, since the simulator chooses it, and that same address is then looked for in the list
// and released.
TEST_F(IpCommands, RequestListAndReleaseAnAddress) {
  RunResult r = world.run({"ip", "request"});
  ASSERT_EQ(r.status, 0) << r.out;
  json sent = onlyRequest();
  EXPECT_EQ(sent["method"], "POST");
  EXPECT_EQ(sent["target"], "/v3/containers/floating-ips/request");
  ASSERT_EQ(space()["ips"].size(), 1u);
  const std::string address = space()["ips"][0]["address"];
  EXPECT_EQ(r.out, "OK\nIP address " + address + " was obtained.\n");

  r = world.run({"ip", "list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(onlyRequest()["target"], "/v3/containers/floating-ips?all=true");
  // The address column is as wide as its widest cell; the unbound row's container is empty.
  const size_t width = std::max<size_t>(9, address.size());
  EXPECT_EQ(r.out, "Number of allocated public IP addresses:  1 \n\nIpAddress" + std::string(width - 9, ' ') +
                       "   ContainerId   \n" + address + std::string(width - address.size(), ' ') + "      \n");

  r = world.run({"ip", "release", address});
  EXPECT_EQ(r.out, "OK\nIP address " + address + " was released.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(onlyRequest()["target"], "/v3/containers/floating-ips/" + address + "/release");
  // The simulator's own state is checked as well as the printed text, so a success message without
  // a release would fail here.
  EXPECT_TRUE(space()["ips"].empty());
}

TEST_F(IpCommands, ListPrintsCountLineEmptyLineThenTable) {
  struct Case {
    std::string body, out;
  };
  const std::vector<Case> cases = {
      {R"([{"IpAddress":"169.46.10.7","Bindings":{"ContainerId":"c1"},"Extra":1},)"
       R"({"ipaddress":"169.46.10.120","Bindings":{"ContainerId":""}}])",
       "Number of allocated public IP addresses:  2 \n\n"
       "IpAddress       ContainerId   \n"
       "169.46.10.7     c1   \n"
       "169.46.10.120      \n"},
      {"[]", "Number of allocated public IP addresses:  0 \n\nIpAddress   ContainerId   \n"},
      // A reply that is not a list of addresses is no error: nothing to show.
      {"<html>maintenance</html>", "Number of allocated public IP addresses:  0 \n\nIpAddress   ContainerId   \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The reply is set for the bare path, although the command adds ?all=true to it.
    answer("GET", "/v3/containers/floating-ips", 200, c.body);
    RunResult r = world.run({"ip", "list"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 0);
  }
}

// The quotes must survive, so the body is not read as a JSON string, and %d must survive, so it
// never serves as a format.
TEST_F(IpCommands, RequestShowsTheReplyBodyVerbatim) {
  answer("POST", "/v3/containers/floating-ips/request", 200, "\"10.1.2.3\" 100%d");
  RunResult r = world.run({"ip", "request"});
  EXPECT_EQ(r.out, "OK\nIP address \"10.1.2.3\" 100%d was obtained.\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(IpCommands, BindAndUnbindTakeTheAddressFirstAndPutTheContainerFirstInThePath) {
  const std::string container = makeContainer("web");
  ASSERT_EQ(world.run({"ip", "request"}).status, 0);
  const std::string address = space()["ips"][0]["address"];
  // Drops what the preparation sent; otherwise onlyRequest below would meet the POST of ip request
  // beside the bind.
  takeRequests();

  RunResult r = world.run({"ip", "bind", address, container});
  EXPECT_EQ(r.out, "OK\nThe IP address was bound successfully.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(onlyRequest()["target"], "/v3/containers/" + container + "/floating-ips/" + address + "/bind");
  // Only that some container is now recorded is checked here; which one was asked for is settled
  // by the target above.
  EXPECT_NE(space()["ips"][0]["container"], "");

  r = world.run({"ip", "unbind", address, container});
  EXPECT_EQ(r.out, "OK\nThe IP address was unbound successfully.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(onlyRequest()["target"], "/v3/containers/" + container + "/floating-ips/" + address + "/unbind");
  EXPECT_EQ(space()["ips"][0]["container"], "");
}

// The same odd body answers every case. For 404 and 400 none of it may show, as the command words
// the refusal itself from its two arguments; for other statuses the body is what the user sees.
TEST_F(IpCommands, BindAndUnbindRefusalsNameAddressAndContainer) {
  const std::string support = "Try again later. If the problem continues, go to Support.\n";
  struct Case {
    std::string verb;
    int status;
    std::string out;
  };
  // The support text already ends its line, so the added line break makes an empty line after it.
  const std::vector<Case> cases = {
      {"bind", 404, "FAILED\nThe attempt to bind IP address 10.0.0.9 to container 'web-1' failed.\n" + support + "\n"},
      {"bind", 400, "FAILED\nThe attempt to bind IP address 10.0.0.9 to container 'web-1' failed.\n" + support + "\n"},
      {"unbind", 404,
       "FAILED\nThe attempt to unbind IP address 10.0.0.9 from container 'web-1' failed.\n" + support + "\n"},
      {"unbind", 400,
       "FAILED\nThe attempt to unbind IP address 10.0.0.9 from container 'web-1' failed.\n" + support + "\n"},
      // Any other refusal shows the service's body.
      {"bind", 409, kOddBodyOutput},
      {"unbind", 500, kOddBodyOutput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verb + " " + std::to_string(c.status));
    answer("POST", "/v3/containers/web-1/floating-ips/10.0.0.9/" + c.verb, c.status, kOddBody);
    RunResult r = world.run({"ip", c.verb, "10.0.0.9", "web-1"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(IpCommands, LoginProblemAndOtherStatusesFailTheCommand) {
  // Each entry pairs a command line with the method and path of its request, as the refusal has to
  // be set up for exactly that request. Bind and unbind have the container before the address in
  // the path, the reverse of their arguments.
  expectRefusals({{{"ip", "list"}, "GET", "/v3/containers/floating-ips"},
                  {{"ip", "request"}, "POST", "/v3/containers/floating-ips/request"},
                  {{"ip", "release", "10.0.0.9"}, "POST", "/v3/containers/floating-ips/10.0.0.9/release"},
                  {{"ip", "bind", "10.0.0.9", "web-1"}, "POST", "/v3/containers/web-1/floating-ips/10.0.0.9/bind"},
                  {{"ip", "unbind", "10.0.0.9", "web-1"}, "POST", "/v3/containers/web-1/floating-ips/10.0.0.9/unbind"}},
                 {401, 503});
  // A success code other than the command's own is a failure too: release expects 204.
  answer("POST", "/v3/containers/floating-ips/10.0.0.9/release", 200, kOddBody);
  EXPECT_EQ(world.run({"ip", "release", "10.0.0.9"}).out, kOddBodyOutput);
}

TEST_F(IpCommands, TypedNamesAreEncodedAsOnePathSegment) {
  // Left as typed, the two .. steps would lead out of floating-ips to /v3/containers/groups/web,
  // and ?x=1 would start a query that swallows /release. Encoded, each slash becomes %2F, ?
  // becomes %3F and = becomes %3D, while the dots can stay because no slash sets them apart.
  world.run({"ip", "release", "10.0.0.9/../../groups/web?x=1"});
  EXPECT_EQ(onlyRequest()["target"], "/v3/containers/floating-ips/10.0.0.9%2F..%2F..%2Fgroups%2Fweb%3Fx%3D1/release");
  // Both arguments are encoded, each within its own segment, and a blank becomes %20 rather than a
  // plus sign.
  world.run({"ip", "bind", "a b", "c/d"});
  EXPECT_EQ(onlyRequest()["target"], "/v3/containers/c%2Fd/floating-ips/a%20b/bind");
}

}  // namespace
}  // namespace e2e::resources
