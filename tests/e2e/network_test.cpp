// The plug-in over the network: connections opened while "cf -v" runs send nothing before the
// checks pass and leave every failure as it was, info's last request reuses a connection, and
// each time limit ends a connection that never stands, a handshake that never ends and a
// transfer that stalls, with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "build_settings.h"
#include "commands/command_table.h"
#include "fault_support.h"
#include "plugin_texts.h"
#include "service_fixture.h"

namespace e2e {
namespace {

const std::string kKeyPairFailure = "FAILED\nError on loading client key pair.\n";

// A `cf` too old for the plug-in that takes a second to say so: long enough for every
// connection opened meanwhile to reach the simulator.
constexpr const char* kSlowOldCf = "sleep 1\necho 'cf version 6.10.0'\n";

// The simulator also listens on 127.0.0.2 at the API port, where connections never stand.
class NetworkWorld : public InitialisedWorld {
 protected:
  NetworkWorld() : InitialisedWorld({"--stall-address", "127.0.0.2"}) {}

  // Every request the simulator received since the last call, any port.
  std::vector<json> takeAllRequests() {
    std::vector<json> all = json::parse(sim->admin("GET", "/admin/requests"));
    sim->admin("DELETE", "/admin/requests");
    return all;
  }
  // TLS handshakes begun on each port since the last call.
  json takeHandshakes() {
    json counts = json::parse(sim->admin("GET", "/admin/connections"));
    sim->admin("DELETE", "/admin/connections");
    return counts;
  }
};

TEST_F(NetworkWorld, TooOldCfOpensConnectionsAheadButSendsNothing) {
  struct Case {
    Args args;
    const char* port;  // where the connection opened ahead goes
  } cases[] = {
      {{"volume", "list"}, "api"},
      {{"volume", "rm", "data"}, "api"},
      {{"info"}, "api"},
      {{"init"}, "refresh"},
  };
  world.addScript("cf", kSlowOldCf);
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    takeAllRequests();
    takeHandshakes();
    RunResult r = world.run(c.args);
    EXPECT_EQ(r.out, kCfTooOld);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(takeAllRequests().empty());
    EXPECT_GE(takeHandshakes().value(c.port, 0), 1) << "no connection was opened while cf -v ran";
  }
}

TEST_F(NetworkWorld, ALibcurlOlderThanNeededIsRefusedBeforeAnythingIsSent) {
  E2E_SKIP_ON_WINDOWS_BUILD("libcurl is linked into the Windows build");
  if (std::string(PosixPlugin()) != QC_BIN) {
    GTEST_SKIP()
        << "the stand-in libcurl is made with this build's flags, which another build's plug-in does not share";
  }
  // The library answers as 7.79.1 does: no connection callback, so nothing could be held back.
  const std::map<std::string, std::string> oldLibrary = {{"LD_LIBRARY_PATH", QC_OLD_LIBCURL_DIR}};
  world.addScript("cf", kSlowOldCf);
  takeAllRequests();
  takeHandshakes();
  for (const Args& args : {Args{"volume", "rm", "data"}, Args{"ip", "request"}, Args{"init"}}) {
    SCOPED_TRACE(joined(args));
    RunResult r = world.run(args, oldLibrary);
    EXPECT_EQ(r.out, kCfTooOld);
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_TRUE(takeAllRequests().empty());
  const json handshakes = takeHandshakes();
  EXPECT_EQ(handshakes.value("api", 0), 0);
  EXPECT_EQ(handshakes.value("refresh", 0), 0);

  world.addCfScript();
  RunResult r = world.run({"volume", "rm", "data"}, oldLibrary);
  EXPECT_EQ(r.out,
            "FAILED\nDELETE https://127.0.0.1:8443/v3/volumes/data: the installed libcurl 7.79.1 is too old: 7.85.0 or "
            "later is needed\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(takeAllRequests().empty());
}

// A command line for each sub-command of the command table that declares its request, the
// names it takes filled with words that need percent-encoding in a path or a query.
std::vector<Args> declaredRequestLines() {
  const char* const names[] = {"n 1/x", "c1"};
  std::vector<Args> lines;
  for (const qc::CommandEntry* entry : qc::CommandTable()) {
    for (const qc::SubCommand& sub : entry->subcommands) {
      if (!sub.request) continue;
      Args line{entry->word, sub.word};
      const size_t words = sub.count == qc::SubCommand::Count::Any ? line.size() : sub.words;
      for (size_t i = 0; line.size() < words; ++i) line.push_back(names[i]);
      lines.push_back(line);
    }
  }
  return lines;
}

TEST_F(NetworkWorld, EachDeclaredRequestGoesOverTheConnectionOpenedAheadForIt) {
  const std::vector<Args> lines = declaredRequestLines();
  ASSERT_FALSE(lines.empty());
  // One request each, whatever the answer: a connection opened for a request the command
  // does not send would show as a second handshake, a refused one as no request. Here "cf -v"
  // runs every time (a new script is no remembered one) and takes long enough for the
  // connection opened meanwhile to stand before the command sends, and not so long that it
  // is given up. Under wine the program's own start takes that long: its quick batch file stays.
  for (const Args& args : lines) {
    SCOPED_TRACE(joined(args));
    if (!WindowsBuild()) world.addScript("cf", "sleep 0.3\necho 'cf version 6.40.0+sim.2024-01-01'\n");
    takeHandshakes();
    world.run(args);
    EXPECT_EQ(takeRequests().size(), 1u);
    EXPECT_EQ(takeHandshakes().value("api", 0), 1);
  }
}

TEST_F(NetworkWorld, RequestsTheCommandWouldRefuseGetNoConnectionAhead) {
  struct Case {
    Args args;
    const char* target;  // the login's Target
  } cases[] = {
      {{"volume", "inspect", ".."}, "https://127.0.0.1"},
      {{"volume", "rm", "."}, "https://127.0.0.1"},
      {{"group", "inspect", ".."}, "https://127.0.0.1"},
      {{"ip", "release", "."}, "https://127.0.0.1"},
      {{"ip", "bind", "10.0.0.9", ".."}, "https://127.0.0.1"},
      {{"namespace", "set", ".."}, "https://127.0.0.1"},
      // The service address would carry the path: every request is refused.
      {{"volume", "list"}, "https://127.0.0.1/v2"},
      {{"init"}, "https://127.0.0.1/v2"},
  };
  world.addScript("cf", kSlowOldCf);
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args) + " at " + c.target);
    world.loginCf(c.target);
    takeHandshakes();
    RunResult r = world.run(c.args);
    EXPECT_EQ(r.out, kCfTooOld) << "status " << r.status << ", errors: " << r.err;
    json handshakes = takeHandshakes();
    EXPECT_EQ(handshakes.value("api", 0), 0);
    EXPECT_EQ(handshakes.value("refresh", 0), 0);
  }
  EXPECT_TRUE(takeAllRequests().empty());
}

TEST_F(NetworkWorld, FailuresKeepTheirOrderWithConnectionsOpenedAhead) {
  const std::string certDir = faults::kCertDir;
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    std::string withCurrentCf;  // the output once the version check passes
  } cases[] = {
      {"no certificate set", [&] { std::filesystem::remove_all(world.home() + "/" + certDir); }, kKeyPairFailure},
      {"a key of another pair", [&] { world.writeFile(certDir + "/key.pem", world.readFile(sim->clientCerts().key)); },
       kKeyPairFailure},
      {"not logged in", [&] { world.loginCf("https://127.0.0.1", ""); },
       "Not logged in. Use 'halcyra login' to log in.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.breakIt();
    world.addScript("cf", kSlowOldCf);
    RunResult r = world.run({"volume", "list"});
    EXPECT_EQ(r.out, kCfTooOld);
    EXPECT_EQ(r.status, 1);
    world.addCfScript();
    r = world.run({"volume", "list"});
    EXPECT_EQ(r.out, c.withCurrentCf);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(takeAllRequests().empty());
    // Back to a working world for the next case.
    world.loginCf();
    std::filesystem::remove_all(world.home() + "/" + certDir);
    ASSERT_EQ(sim->init().status, 0);
    takeAllRequests();
  }
}

TEST_F(NetworkWorld, InfosLastRequestGoesOverAConnectionOfTheFourBeforeIt) {
  sim->admin("POST", "/admin/spaces/space-guid", R"({"namespace": "team_blue"})");
  RunResult r = world.run({"info"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<json> sent = takeRequests();
  ASSERT_EQ(sent.size(), 5u);
  std::set<std::string> firstFour;
  std::string messages;
  for (const json& request : sent) {
    if (request["path"] == "/v3/containers/messages") messages = request["connection"];
    else firstFour.insert(request["connection"].get<std::string>());
  }
  EXPECT_EQ(sent.back()["path"], "/v3/containers/messages");
  EXPECT_EQ(firstFour.count(messages), 1u) << "the messages request came over a connection of its own";
}

TEST_F(NetworkWorld, InfosRequestsTravelWhileTheVersionFileIsFetchedYetTheNoticeComesFirst) {
  // A `curl` that announces a newer build only once the simulator has received info's four
  // requests (it asks the admin port with the real curl), and nothing after 5 s without them.
  const std::string newerBuild = std::to_string(qc::settings::kVersionBuild + 1);
  world.addScript("curl",
                  "for i in $(seq 100); do\n"
                  "  n=$(PATH=/usr/local/bin:/usr/bin:/bin curl -s http://127.0.0.1:8444/admin/requests | "
                  "grep -o '\"path\"' | wc -l)\n"
                  "  [ \"$n\" -ge 4 ] && { echo " +
                      newerBuild +
                      "; exit 0; }\n"
                      "  sleep 0.05\n"
                      "done\n");
  sim->admin("POST", "/admin/spaces/space-guid", R"({"namespace": "team_blue"})");
  takeAllRequests();
  RunResult r = world.run({"info"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string notice = "Version " + std::to_string(qc::settings::kVersionMajor) + "." +
                             std::to_string(qc::settings::kVersionMinor) + "." + newerBuild +
                             " of the plug-in is available for you to install.\n";
  const size_t noticeAt = r.out.find(notice), dateAt = r.out.find("Date/Time");
  ASSERT_NE(noticeAt, std::string::npos) << "the requests waited for the version file:\n" << r.out;
  EXPECT_LT(noticeAt, dateAt) << r.out;
  EXPECT_EQ(takeAllRequests().size(), 5u);
}

TEST_F(NetworkWorld, InfosTraceKeepsTheVersionCheckBeforeTheRequests) {
  world.addScript("curl", "sleep 0.3\nexit 6\n");  // a slow fetch that fails
  sim->admin("POST", "/admin/spaces/space-guid", R"({"namespace": "team_blue"})");
  RunResult r = world.run({"info"}, {{"HALCYRA_TRACE", "true"}});
  ASSERT_EQ(r.status, 0) << r.out;
  const size_t buildAt = r.err.find("Build Num(str)"), firstUrlAt = r.err.find("Url ");
  ASSERT_NE(buildAt, std::string::npos) << r.err;
  ASSERT_NE(firstUrlAt, std::string::npos) << r.err;
  EXPECT_LT(buildAt, firstUrlAt) << r.err;
}

TEST_F(NetworkWorld, EachTimeLimitEndsTheCommandWithWhatTimedOutAndWhere) {
  const std::map<std::string, std::string> shortLimits = {
      {"QC_TEST_TIME_LIMITS", "connect=300,handshake=300,stall=500"}};
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string out;
  } cases[] = {
      {"connect",
       [&] {
         // The login's service is 127.0.0.2, where the simulator never accepts; the same set.
         world.loginCf("https://127.0.0.2");
         std::filesystem::copy(world.home() + "/" + faults::kCertDir, world.home() + "/.vyx/certs/127.0.0.2");
       },
       "FAILED\nGET https://127.0.0.2:8443/v3/volumes/json: connecting to 127.0.0.2:8443 timed out after 300 ms\n"},
      {"handshake",
       [&] {
         sim->admin("POST", "/admin/faults", R"({"stage": "handshake", "port": "api", "delay_ms": 3000, "count": 1})");
       },
       "FAILED\nGET https://127.0.0.1:8443/v3/volumes/json: the TLS handshake with 127.0.0.1:8443 timed out after "
       "300 ms\n"},
      {"stall",
       [&] {
         sim->admin("POST", "/admin/faults",
                    R"({"port": "api", "path": "/v3/volumes/json", "delay_ms": 3000, "count": 1})");
       },
       "FAILED\nGET https://127.0.0.1:8443/v3/volumes/json: the transfer with 127.0.0.1:8443 stalled: nothing was "
       "sent or received for 500 ms\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    const auto before = faults::snapshot(world.home());
    RunResult r = world.run({"volume", "list"}, shortLimits);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(faults::changedFiles(before, faults::snapshot(world.home())).empty());
    world.loginCf();
    clearAnswers();
  }
  // The same limits leave a working exchange alone.
  RunResult r = world.run({"volume", "list"}, shortLimits);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
}  // namespace e2e
