// Volume commands against the simulator: what each sends, what it prints, and how it fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource_e2e_support.h"

namespace e2e::resources {
namespace {

using VolumeCommands = ServiceWorld;

// The steps share one simulator state, so their order matters: both volumes must exist before the
// listing, and "data" must still exist when it is inspected and removed.
TEST_F(VolumeCommands, CreateListInspectAndRemove) {
  RunResult r = world.run({"volume", "create", "data"});
  EXPECT_EQ(r.out, "OK\nVolume 'data' was created.\n");
  EXPECT_EQ(r.status, 0);
  json sent = onlyRequest();
  EXPECT_EQ(sent["method"], "POST");
  EXPECT_EQ(sent["target"], "/v3/volumes/create?name=data");
  ASSERT_EQ(world.run({"volume", "create", "logs"}).status, 0);
  // Sets aside the second create's request, so that the check after the listing finds the
  // listing's request alone.
  takeRequests();

  // Names only, one a line, in reply order: no "OK", no header, no count.
  r = world.run({"volume", "list"});
  EXPECT_EQ(r.out, "data\nlogs\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(onlyRequest()["target"], "/v3/volumes/json");

  r = world.run({"volume", "inspect", "data"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(onlyRequest()["target"], "/v3/volumes/data/json");
  EXPECT_EQ(json::parse(r.out)["volName"], "data");
  EXPECT_EQ(r.out.back(), '\n');

  r = world.run({"volume", "rm", "data"});
  EXPECT_EQ(r.out, "OK\nVolume 'data' was removed.\n");
  EXPECT_EQ(r.status, 0);
  sent = onlyRequest();
  EXPECT_EQ(sent["method"], "DELETE");
  EXPECT_EQ(sent["target"], "/v3/volumes/data");
  // Reads the simulator's own state, since the printed OK alone would not prove that "data" went
  // and "logs" stayed.
  EXPECT_EQ(space()["volumes"], json::array({"logs"}));
}

TEST_F(VolumeCommands, ListAndInspectShowRepliesAsGiven) {
  struct Case {
    Args args;
    std::string path, body, out;
  };
  // In the second case an entry without a name and one whose name is the number 7 each give an
  // empty line, while "VOLNAME" matches despite its case: "\nb\n\n". A body that is no list prints
  // nothing and still exits with 0. The "%s" would show up any use of the body as a format string.
  const std::vector<Case> cases = {
      {{"volume", "list"}, "/v3/volumes/json", "[]", ""},
      {{"volume", "list"}, "/v3/volumes/json", R"([{"hostPath":"/h"},{"VOLNAME":"b"},{"volName":7}])", "\nb\n\n"},
      {{"volume", "list"}, "/v3/volumes/json", "not a list", ""},
      // Inspect prints the body byte for byte, JSON or not, and one line break.
      {{"volume", "inspect", "v"}, "/v3/volumes/v/json", "raw 100%s text\n", "raw 100%s text\n\n"},
      {{"volume", "inspect", "v"}, "/v3/volumes/v/json", "", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args) + " <- " + c.body);
    answer("GET", c.path, 200, c.body);
    RunResult r = world.run(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 0);
  }
}

// Each row ends with a 2xx code that the command must refuse although it signals success in
// general, such as 201 for a listing. The codes 401 and 404 are passed once for all rows.
TEST_F(VolumeCommands, LoginProblemOtherStatusesAndWrongSuccessCodesFail) {
  expectRefusals({{{"volume", "list"}, "GET", "/v3/volumes/json", 201},
                  {{"volume", "inspect", "v"}, "GET", "/v3/volumes/v/json", 202},
                  {{"volume", "create", "v"}, "POST", "/v3/volumes/create", 200},
                  {{"volume", "rm", "v"}, "DELETE", "/v3/volumes/v", 200}},
                 {401, 404});
}

// Unencoded, the "&" and "=" in the first name would add a second query parameter; as %26 and %3D
// they stay part of the name.
TEST_F(VolumeCommands, TypedNamesAreEncodedInQueryAndPath) {
  world.run({"volume", "create", "a b&name=x"});
  EXPECT_EQ(onlyRequest()["target"], "/v3/volumes/create?name=a%20b%26name%3Dx");
  // With "/" sent as %2F the name remains one path segment, so the DELETE cannot land on a group.
  world.run({"volume", "rm", "../groups/web"});
  EXPECT_EQ(onlyRequest()["target"], "/v3/volumes/..%2Fgroups%2Fweb");
  // A bare "?" would start the query and cut "/json" off the path.
  world.run({"volume", "inspect", "x?y"});
  EXPECT_EQ(onlyRequest()["target"], "/v3/volumes/x%3Fy/json");
}

}  // namespace
}  // namespace e2e::resources
