// The group commands against the simulator: what is sent (body, headers, path), what is
// printed on success and on each kind of failure, and what is refused before anything is sent.
#include <filesystem>

#include "group_e2e_support.h"

namespace e2e {
namespace {

using Group = SimWorld;

// ---- create ----

TEST_F(Group, CreateSendsTheCompactBodyWithoutTokenHeadersAndPrintsTheSummary) {
  // The run must come before the request is read, because the body, the headers and the summary
  // below all belong to this one call.
  RunResult r = world.run({"group", "create", "--name", "g1", "ns/app"});
  json request = onlyRequest();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  EXPECT_EQ(request["method"], "POST");
  EXPECT_EQ(request["path"], "/v3/containers/groups");
  // The body is compared as text, so key order and spacing count as well as the values. With no
  // count options Desired is 2 and Min is 0, and Max takes the desired value. The counts travel as
  // strings while Memory and NumberCpus are numbers. Unset Env and Volumes are null, but an empty
  // Cmd is an empty list.
  EXPECT_EQ(request["body"],
            "{\"Autorecovery\":\"false\",\"Cmd\":[],\"CpuShares\":1024,\"Env\":null,\"Image\":\"" + regHost +
                "/ns/app\",\"Memory\":256,\"Name\":\"g1\",\"NumberCpus\":4,\"NumberInstances\":{\"Desired\":\"2\","
                "\"Max\":\"2\",\"Min\":\"0\"},\"Volumes\":null,\"WorkingDir\":\"\"}");
  EXPECT_EQ(header(request, "Accept"), "application/json");
  EXPECT_EQ(header(request, "Content-Type"), "application/json");
  // A create with neither --bind nor a route carries no credentials in its headers, unlike list
  // and update, which send the token and the space. A missing header is reported by the helper as
  // the text <absent>.
  for (const char* absent : {"X-Auth-Token", "X-Auth-Project-Id", "X-API-Key", "X-CF-Token"})
    EXPECT_EQ(header(request, absent), "<absent>") << absent;

  // The simulator picks the id, so it is read back from the space after the run and built into the
  // expected text.
  const std::string id = space()["groups"][0]["Id"];
  EXPECT_EQ(r.out, "OK\nGroup creation was requested.\nCreated group g1 (id: " + id +
                       ").\nMinimum container instances: 0\nMaximum container instances: 2\n"
                       "Desired container instances: 2\n");
}

// Sets the options together to show how they combine in one body. The test also fixes where option
// reading stops: the words after the image ubuntu, including -c, become Cmd and are not taken as
// options.
TEST_F(Group, CreateWithEveryOptionSendsTheRouteAndTheKeyHeaders) {
  // The -v option below refers to the volume data by name, so the space is given it before the
  // run.
  sim->admin("POST", "/admin/spaces/space-guid", R"({"volumes":["data"]})");
  // The values are chosen to be changed on the way: 0x200 is hexadecimal for 512, and the desired
  // 5 lies above the maximum 3, so 3 is sent. --auto stands alone as a switch here, which is why
  // the word after it is still read as an option.
  RunResult r = world.run({"group",  "create",        "--env-file", "vars.txt", "--name", "web",   "-n",     "www",
                           "-d",     "example.org",   "-m",         "0x200",    "-e",     "A=<1>", "-p",     "8080",
                           "-v",     "data:/var/lib", "--desired",  "5",        "--max",  "3",     "--min",  "1",
                           "--auto", "--bind",        "app",        "ubuntu",   "sh",     "-c",    "echo hi"},
                          {{"API_KEY", "secret-key"}});
  json request = onlyRequest();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(request["body"],
            "{\"Autorecovery\":\"true\",\"Cmd\":[\"sh\",\"-c\",\"echo hi\"],\"CpuShares\":1024,"
            "\"Env\":[\"A=\\u003c1\\u003e\"],\"HalcyraApp\":\"app\",\"Image\":\"" +
                regHost +
                "/ubuntu\",\"Memory\":512,\"Name\":\"web\",\"NumberCpus\":8,\"NumberInstances\":{\"Desired\":\"3\","
                "\"Max\":\"3\",\"Min\":\"1\"},\"Port\":8080,\"Route\":{\"domain\":\"example.org\",\"host\":\"www\"},"
                "\"Volumes\":[\"data:/var/lib\"],\"WorkingDir\":\"\"}");
  EXPECT_EQ(header(request, "X-API-Key"), "secret-key");
  // The token that list sends as X-Auth-Token goes under another header name here, and the check
  // after this one makes sure it is not sent under both.
  EXPECT_EQ(header(request, "X-CF-Token"), "test-token");
  EXPECT_EQ(header(request, "X-Auth-Token"), "<absent>");
  // The env-file value comes first and the instance counts after the capping rule.
  EXPECT_EQ(r.out.rfind("vars.txt\nOK\nGroup creation was requested.\nCreated group web (id: ", 0), 0u) << r.out;
  // The id sits between the two pieces of text and differs from run to run, so the start and the
  // summary are matched separately.
  EXPECT_NE(r.out.find(").\nMinimum container instances: 1\nMaximum container instances: 3\n"
                       "Desired container instances: 3\n"),
            std::string::npos)
      << r.out;
}

// Separates the two effects of --bind: the app name still goes into the body, while the key and
// token headers depend on API_KEY being set as well.
TEST_F(Group, CreateWithBindButNoApiKeySendsNoKeyHeaders) {
  // The marker takes API_KEY out of the child's environment altogether, which is a different case
  // from setting it to an empty value.
  RunResult r = world.run({"group", "create", "--name", "g1", "--bind", "app", "-n", "www", "ns/app"},
                          {{"API_KEY", World::unsetEnv}});
  json request = onlyRequest();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(request["body"].get<std::string>().find("\"HalcyraApp\":\"app\""), std::string::npos);
  EXPECT_EQ(request["body"].get<std::string>().find("Route"), std::string::npos);  // host name without domain
  EXPECT_EQ(header(request, "X-API-Key"), "<absent>");
  EXPECT_EQ(header(request, "X-CF-Token"), "<absent>");
}

TEST_F(Group, CreatePrintsTheWarningsOfTheReply) {
  // The canned reply replaces the simulator's own answer, which gives a fixed id and lets the
  // whole output be compared. The %d in the second warning must come out unchanged, so the text
  // cannot be used as a print format.
  answer("POST", "/v3/containers/groups", 201, R"({"Id":"abc123","Warnings":["low quota","50% used %d"]})");
  RunResult r = world.run({"group", "create", "--name", "g1", "--desired", "5", "ns/app"});
  EXPECT_EQ(r.status, 0);
  // The warnings are joined by a space inside one pair of brackets and come before the line with
  // the id. As --max is not given, the maximum follows the desired count: 5 and 5.
  EXPECT_EQ(r.out,
            "OK\nGroup creation was requested.\n[low quota 50% used %d]\nCreated group g1 (id: abc123).\n"
            "Minimum container instances: 0\nMaximum container instances: 5\nDesired container instances: 5\n");
}

// Covers two stages of failure. An error status prints just the failure, whereas a 201 has already
// printed its OK lines by the time the reply turns out to be unreadable.
TEST_F(Group, CreateFailuresFromTheService) {
  struct {
    int status;
    // A 401 prints the fixed login text and drops the body "denied". Another error status prints
    // the body itself, here one full of percent signs.
    std::string body, out;
  } cases[] = {{401, "denied", kLoginProblem}, {500, kOddBody, kOddBodyOutput}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    answer("POST", "/v3/containers/groups", c.status, c.body);
    RunResult r = world.run({"group", "create", "--name", "g1", "ns/app"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
  }
  // A 201 whose reply cannot be decoded: the decoder's message after "FAILED".
  for (const char* body : {"not json", "[\"not an object\"]"}) {
    // The first body is not JSON at all, and the second is valid JSON of the wrong type, so both
    // the parsing and the reading of fields have to report failure.
    answer("POST", "/v3/containers/groups", 201, body);
    RunResult r = world.run({"group", "create", "--name", "g1", "ns/app"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("OK\nGroup creation was requested.\nFAILED\n", 0), 0u) << r.out;
    // The decoder's wording is left open. The output just has to be longer than the fixed part,
    // which proves that some message follows it.
    EXPECT_GT(r.out.size(), std::string("OK\nGroup creation was requested.\nFAILED\n\n").size()) << r.out;
  }
  // The canned answers were given in place of real handling, so even the 201 replies leave the
  // space without a group.
  EXPECT_TRUE(space()["groups"].empty());
}

// Each case breaks one rule. -n sets the host name and so leaves the group name missing, "x:" has
// nothing after the colon, 100 is not among the listed sizes, and "--" ends the options with no
// image after it.
TEST_F(Group, CreateChecksFailBeforeAnythingIsSent) {
  struct {
    Args args;
    std::string out;
  } cases[] = {
      {{"-n", "g1", "ns/app"}, "Specify a name for your group by using the '--name' option and try again."},
      {{"--name", "g1", "-v", "x:", "ns/app"}, "Invalid '--volume' or '-v' option syntax. Try again."},
      {{"--name", "g1", "-m", "100", "ns/app"},
       "The configuration request was not valid. Allowed memory configurations in MB are:\n"
       "[64 128 256 512 1024 2048 4096 8192 16384]\nTry again."},
      {{"--name", "g1", "--"}, "Specify an image for your group and try again."},
  };
  for (const auto& c : cases) {
    Args args = {"group", "create"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.out);
    RunResult r = world.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "FAILED\n" + c.out + "\n");
  }
  // The requests of the four runs would pile up until taken, so one check after the loop covers
  // them.
  EXPECT_TRUE(takeRequests().empty());
}

TEST_F(Group, CreateWithoutKeyPairFailsBeforeSending) {
  // The key file is looked up in a directory named after the service's host. Taking away key.pem
  // alone is enough to make the pair unusable, and the command must notice this before it
  // connects.
  std::filesystem::remove(world.home() + "/.vyx/certs/127.0.0.1/key.pem");
  RunResult r = world.run({"group", "create", "--name", "g1", "ns/app"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "FAILED\nError on loading client key pair.\n");
  EXPECT_TRUE(takeRequests().empty());
}

TEST_F(Group, CreateTraceMasksTheKeyAndToken) {
  // Both secrets have to be in the request for the masking to mean anything: --bind together with
  // API_KEY brings in the key header and the token header. The trace goes to standard error, so
  // the checks read r.err.
  RunResult r = world.run({"group", "create", "--name", "g1", "--bind", "app", "ns/app"},
                          {{"API_KEY", "secret-key"}, {"HALCYRA_TRACE", "true"}});
  EXPECT_EQ(r.status, 0) << r.out;
  // The last label stops after 201 without its closing bracket, which leaves the rest of the
  // status line open.
  for (const char* label : {"Requesting route map: [True]", "Url [", "Request Header [", "Response Status [201"})
    EXPECT_NE(r.err.find(label), std::string::npos) << label << "\n" << r.err;
  // Finding the mask proves that private headers were traced at all. Without it the two absence
  // checks below would also pass on a trace that left the headers out.
  EXPECT_NE(r.err.find("[PRIVATE DATA HIDDEN]"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("secret-key"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("test-token"), std::string::npos) << r.err;
}

// Parser errors differ from the command's own checks in three ways: the status is 2 and not 1, the
// text goes to standard error, and standard output stays empty. Scripts can tell the two kinds
// apart by the status.
TEST_F(Group, OptionParserErrorsExitWithStatusTwo) {
  struct {
    Args args;
    std::string firstLine;
  } cases[] = {
      {{"group", "create", "--bogus", "x", "img"}, "flag provided but not defined: -bogus"},
      {{"group", "create", "--name", "g1", "-m", "lots", "img"}, "invalid value \"lots\" for flag -m: parse error"},
      {{"group", "create", "--name", "g1", "--auto=maybe", "img"},
       "invalid boolean value \"maybe\" for -auto: parse error"},
      {{"group", "update", "--size", "2", "g1"}, "flag provided but not defined: -size"},
      {{"group", "rm", "-x"}, "flag provided but not defined: -x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    RunResult r = world.run(c.args);
    EXPECT_EQ(r.status, 2);
    // The first line is compared alone because the usage text after it depends on the command.
    // Options are named with one dash in these messages even when typed with two.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
    EXPECT_NE(r.err.find("\nUsage of plugin_command:\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(takeRequests().empty());
}

TEST_F(Group, CreateHelpListsEveryOptionInNameOrder) {
  // Asking for help ends like a parser error, with status 2 and text on standard error, but with
  // no message ahead of the usage.
  RunResult r = world.run({"group", "create", "-h", "img"});
  EXPECT_EQ(r.status, 2);
  // Adding, renaming or changing the default of an option changes this text. String defaults are
  // quoted, numbers and booleans are bare, and the repeatable options show nothing after the
  // equals sign. The empty default of -max is what lets the maximum follow the desired count.
  EXPECT_EQ(r.err,
            "Usage of plugin_command:\n"
            "  -auto=false: auto-recovery\n"
            "  -bind=\"\": App\n"
            "  -d=\"\": Domain\n"
            "  -desired=\"2\": Desired Instances\n"
            "  -domain=\"\": Domain\n"
            "  -e=: Env Variables(shorthand)\n"
            "  -env=: Env Variables\n"
            "  -env-file=\"\": Env Variables File\n"
            "  -hostname=\"\": HostName\n"
            "  -m=256: Memory(shorthand)\n"
            "  -max=\"\": Maximum Instances\n"
            "  -memory=256: Memory\n"
            "  -min=\"0\": Minimum Instances\n"
            "  -n=\"\": HostName\n"
            "  -name=\"\": Group Name\n"
            "  -p=\"\": publish port(shorthand)\n"
            "  -publish=\"\": publish port\n"
            "  -v=: Vol(shorthand)\n"
            "  -volume=: Vol\n");
}

// ---- list, inspect, instances, rm ----

TEST_F(Group, ListPrintsTheTableOfTheReply) {
  // The second group lacks the dates and the port on purpose: missing text prints as blanks, and a
  // missing port prints as 0.
  answer("GET", "/v3/containers/groups", 200,
         R"([{"Id":"id-1","Name":"web","Status":"CREATE_COMPLETE","Creation_time":"2016-01-01T10:00:00Z",
                  "Updated_time":"2016-01-02T11:00:00Z","Port":8080,"Routes":"www.example.org"},
                 {"Id":"id-2","Name":"worker","Status":"CREATE_IN_PROGRESS"}])");
  RunResult r = world.run({"group", "list"});
  json request = onlyRequest();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(request["method"], "GET");
  EXPECT_EQ(header(request, "X-Auth-Token"), "test-token");
  EXPECT_EQ(header(request, "X-Auth-Project-Id"), "space-guid");
  // A column is as wide as its longest cell plus three spaces, and the last one is padded too.
  // CREATE_IN_PROGRESS has 18 characters, so the Status column takes 21.
  EXPECT_EQ(r.out,
            "Group Id   Name     Status               Created                Updated                Port   \n"
            "id-1       web      CREATE_COMPLETE      2016-01-01T10:00:00Z   2016-01-02T11:00:00Z   8080   \n"
            "id-2       worker   CREATE_IN_PROGRESS                                                 0   \n");
}

TEST_F(Group, ListOfNothingOrOfNoJsonPrintsTheHeaderOnly) {
  // With no rows the titles alone set the widths, so three spaces follow each. The variable hides
  // the header() helper inside this test.
  const std::string header = "Group Id   Name   Status   Created   Updated   Port   \n";
  EXPECT_EQ(world.run({"group", "list"}).out, header);  // the simulator's empty space
  // An undecodable list counts as an empty one and exits with 0. The instances command is stricter
  // and fails on a reply of the wrong shape.
  for (const char* body : {"null", "not json"}) {
    answer("GET", "/v3/containers/groups", 200, body);
    RunResult r = world.run({"group", "list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, header) << body;
  }
}

TEST_F(Group, InstancesShowCreationInTheLocalZone) {
  // Created holds seconds since 1970: 1433160189 is 12:03:09 UTC on 1 June 2015, which is 14:03:09
  // in Berlin's summer time. The second container has a zero time, no network settings and no
  // ports.
  answer("GET", "/v3/containers/json", 200,
         R"([{"Id":"c1","Name":"g1-0","Group":{"Id":"gid","Name":"g1"},"Image":"reg/ns/app",
                  "Created":1433160189,"ContainerState":"Running",
                  "NetworkSettings":{"IpAddress":"172.16.0.5","PublicIpAddress":"1.2.3.4"},"Ports":[80,443]},
                 {"Id":"c2-long-id","Name":"g1-1","Group":{"Name":"g1"},"Image":"reg/ns/app","Created":0,
                  "ContainerState":"Stopped"}])");
  // The zone as each platform's TZ names it (the Windows C runtime reads no zone database).
  RunResult r = world.run({"group", "instances", "g1&x=1"}, {{"TZ", WindowsBuild() ? "CET-1CEST" : "Europe/Berlin"}});
  json request = onlyRequest();
  EXPECT_EQ(r.status, 0) << r.out;
  // The group name filters the container list through the query and is not part of the path, so
  // the & and = in it must be escaped or they would start a second parameter.
  EXPECT_EQ(request["path"], "/v3/containers/json");
  EXPECT_EQ(request["query"], "group=g1%26x%3D1");  // the name stays one query value
  // A zero time is printed as a real date, one hour after midnight in the winter zone, while a
  // missing address and missing ports stay blank. Several ports are joined by a comma without a
  // space. The public address of the reply has no column.
  EXPECT_EQ(r.out,
            "Container Id   Name   Group   Image        Created                          State     Private IP   "
            "Port   \n"
            "c1             g1-0   g1      reg/ns/app   2015-06-01 14:03:09 +0200 CEST   Running   172.16.0.5   "
            "80,443   \n"
            "c2-long-id     g1-1   g1      reg/ns/app   1970-01-01 01:00:00 +0100 CET    Stopped                "
            "   \n");
}

TEST_F(Group, InstancesReplyThatIsNotAListFails) {
  // A single object in place of a list is valid JSON, so the failure comes from the type and not
  // from the syntax.
  answer("GET", "/v3/containers/json", 200, R"({"Id":"c1"})");
  RunResult r = world.run({"group", "instances", "g1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("FAILED\n", 0), 0u) << r.out;
  EXPECT_GT(r.out.size(), std::string("FAILED\n").size());
}

TEST_F(Group, InspectPrintsTheBodyAsItCame) {
  // The uneven spacing, the line break and the percent sign would change if the body were parsed
  // and written again or used as a format. The command adds just one newline at the end.
  const std::string body = "{\"Name\": \"g1\",\n  \"note\": \"100% <raw>\"}";
  answer("GET", "/v3/containers/groups/g1", 200, body);
  RunResult r = world.run({"group", "inspect", "g1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, body + "\n");
}

// Runs the commands in sequence on one real group, without canned answers, so each step relies on
// the state the simulator kept from the step before.
TEST_F(Group, LifecycleAgainstTheSimulator) {
  createGroup("g1");
  RunResult list = world.run({"group", "list"});
  // The spaces around the name tie the match to a whole table cell, so an id that happens to
  // contain g1 does not count.
  EXPECT_NE(list.out.find("   g1   "), std::string::npos) << list.out;

  RunResult inspect = world.run({"group", "inspect", "g1"});
  ASSERT_EQ(inspect.status, 0) << inspect.out;
  EXPECT_EQ(json::parse(inspect.out).at("Name"), "g1");

  RunResult instances = world.run({"group", "instances", "g1"});
  EXPECT_EQ(instances.status, 0);
  // createGroup gives no count, so the default of two instances applies and the table has three
  // lines.
  EXPECT_EQ(std::count(instances.out.begin(), instances.out.end(), '\n'), 3) << instances.out;  // header, 2 rows

  RunResult update = world.run({"group", "update", "--desired", "1", "g1"});
  EXPECT_EQ(update.out, "OK\nGroup update was requested.\n");
  // Going from two desired instances to one must remove a container in the simulator, not just
  // change the stored number.
  EXPECT_EQ(space()["containers"].size(), 1u);

  // Clears the requests of the commands above, so that onlyRequest finds the DELETE alone.
  takeRequests();
  RunResult rm = world.run({"group", "rm", "g1"});
  json request = onlyRequest();
  EXPECT_EQ(rm.status, 0);
  EXPECT_EQ(rm.out, "OK\nGroup removal was requested.\n");
  EXPECT_EQ(request["method"], "DELETE");
  EXPECT_EQ(request["path"], "/v3/containers/groups/g1");
  EXPECT_EQ(request["query"], "");
  EXPECT_TRUE(space()["groups"].empty());
}

TEST_F(Group, NamesAreSentAsOnePathSegment) {
  // Unescaped, the question mark would end the path, and the command would ask to remove a group
  // called web with force=true as a parameter.
  RunResult r = world.run({"group", "rm", "web?force=true"});
  json request = onlyRequest();
  EXPECT_EQ(r.status, 1);  // no such group
  // The target is compared because it shows the escapes as they were sent: %3F for the question
  // mark and %3D for the equals sign.
  EXPECT_EQ(request["target"], "/v3/containers/groups/web%3Fforce%3Dtrue");
  EXPECT_EQ(request["query"], "");
}

// Runs the commands that send no body through the same two failures, so that they share one way of
// reporting them.
TEST_F(Group, BodylessCommandsFailOn401AndOtherStatuses) {
  struct {
    Args args;
    std::string method, path;
  } commands[] = {
      {{"group", "list"}, "GET", "/v3/containers/groups"},
      {{"group", "inspect", "g1"}, "GET", "/v3/containers/groups/g1"},
      {{"group", "instances", "g1"}, "GET", "/v3/containers/json"},
      {{"group", "rm", "g1"}, "DELETE", "/v3/containers/groups/g1"},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.args[1]);
    // Canned answers are tied to a method and a path, so each command needs its own, set again
    // before the second run with the other status.
    answer(c.method, c.path, 401, "denied");
    RunResult denied = world.run(c.args);
    EXPECT_EQ(denied.status, 1);
    EXPECT_EQ(denied.out, kLoginProblem);

    answer(c.method, c.path, 503, kOddBody);
    RunResult broken = world.run(c.args);
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, kOddBodyOutput);
  }
}

TEST_F(Group, RemoveWithoutAName) {
  // -f is a known option here, so this is a missing name with status 1 and not a parser error with
  // status 2.
  RunResult r = world.run({"group", "rm", "-f"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "FAILED\nSpecify a group name and try again.\n");
  EXPECT_TRUE(takeRequests().empty());
}

// ---- update ----

TEST_F(Group, UpdateSendsTheOneCountAsText) {
  // createGroup forgets its own request, which leaves the PATCH as the one that onlyRequest finds.
  createGroup("g1");
  RunResult r = world.run({"group", "update", "--min", "1", "g1"});
  json request = onlyRequest();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "OK\nGroup update was requested.\n");
  EXPECT_EQ(request["method"], "PATCH");
  EXPECT_EQ(request["path"], "/v3/containers/groups/g1");
  // Min is sent alone and as text. Sending the other counts too would overwrite values the user
  // did not mention.
  EXPECT_EQ(request["body"], R"({"NumberInstances":{"Min":"1"}})");
  EXPECT_EQ(header(request, "X-Auth-Token"), "test-token");
  EXPECT_EQ(header(request, "X-Auth-Project-Id"), "space-guid");
  EXPECT_EQ(header(request, "Content-Type"), "application/json");
}

TEST_F(Group, UpdateAutoPrintsTheNoticeAndSendsLowerCase) {
  // The notice is printed whenever --auto is used, ahead of the result, whether the update
  // succeeds or fails.
  const std::string notice =
      "Auto recovery can only be enabled/disabled with the group update command if the --auto flag was included "
      "when the container group was created.\n";
  createGroup("g1");
  // On update --auto takes a word as its value, unlike the plain switch of create, so g1 is still
  // read as the group. The word is accepted in upper case and lowered before sending.
  RunResult r = world.run({"group", "update", "--auto", "TRUE", "g1"});
  json request = onlyRequest();
  EXPECT_EQ(r.out, notice + "OK\nGroup update was requested.\n");
  // NumberInstances stays in the body as an empty object even though no count was given.
  EXPECT_EQ(request["body"], R"({"Autorecovery":"true","NumberInstances":{}})");

  RunResult bad = world.run({"group", "update", "--auto=yes", "g1"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, notice + "FAILED\nThe '--auto' option must be true or false. Try again.\n");
  EXPECT_TRUE(takeRequests().empty());
}

TEST_F(Group, UpdateAllowsExactlyOneOption) {
  const std::string usage =
      "halcyra qc group update [--min MIN_INSTANCE_COUNT] [--max MAX_INSTANCE_COUNT] "
      "[--desired DESIRED_INSTANCE_COUNT] [--auto true|false] GROUP_NAME";
  // The third set gives --min twice, the second time empty, yet --max and --desired alone already
  // make two. Its "x" is not reported as a bad number, which shows that the options are counted
  // first.
  for (const Args& args : {Args{"--min", "1", "--max", "3", "g1"}, Args{"--desired", "2", "--auto", "true", "g1"},
                           Args{"--min", "1", "--min=", "--max", "2", "--desired", "x", "g1"}}) {
    Args line = {"group", "update"};
    line.insert(line.end(), args.begin(), args.end());
    RunResult r = world.run(line);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "FAILED\nOnly one update parameter can be set at a time. Try again.\n");
  }
  // The name before the options ends option reading: no option is set.
  RunResult none = world.run({"group", "update", "g1", "--min", "2"});
  EXPECT_EQ(none.status, 1);
  // Setting no option is treated as wrong usage and not as a failed update: the help text appears
  // on standard output, with status 1 and without the word FAILED.
  EXPECT_NE(none.out.find("Incorrect Usage."), std::string::npos) << none.out;
  EXPECT_NE(none.out.find("USAGE:\n   " + usage + "\n"), std::string::npos) << none.out;
  EXPECT_EQ(none.out.find("FAILED"), std::string::npos);
  EXPECT_TRUE(takeRequests().empty());
}

TEST_F(Group, UpdateTakesTheLastWordAsTheGroup) {
  // The 2 serves twice, as the value of --min and as the last word, which is the group name.
  // Leaving out the name is therefore not caught locally, and the request goes out for a group
  // called 2.
  RunResult r = world.run({"group", "update", "--min", "2"});
  json request = onlyRequest();
  EXPECT_EQ(request["path"], "/v3/containers/groups/2");
  EXPECT_EQ(r.status, 1);  // the simulator has no group "2"
  // The blank line after FAILED is the form used for an error reply of the service. Local checks
  // put their message directly on the next line.
  EXPECT_EQ(r.out.rfind("FAILED\n\n", 0), 0u) << r.out;
}

TEST_F(Group, UpdateFailsOn401AndOtherStatuses) {
  answer("PATCH", "/v3/containers/groups/g1", 401, "denied");
  RunResult denied = world.run({"group", "update", "--max", "4", "g1"});
  EXPECT_EQ(denied.status, 1);
  EXPECT_EQ(denied.out, kLoginProblem);

  // The 409 has no special handling and prints its body like other errors, percent signs included.
  answer("PATCH", "/v3/containers/groups/g1", 409, kOddBody);
  RunResult conflict = world.run({"group", "update", "--max", "4", "g1"});
  EXPECT_EQ(conflict.status, 1);
  EXPECT_EQ(conflict.out, kOddBodyOutput);
}

}  // namespace
}  // namespace e2e
