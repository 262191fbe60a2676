// Text from the service on a terminal: control sequences a hostile service puts in names,
// bodies, logs and the registry host are shown escaped when standard output is a terminal,
// and reach any other output byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "service_fixture.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A window title change, a bell and a cleared screen.
const std::string kHostile = "\x1b]0;PWNED\a\x1b[2J";
const std::string kShown = "\\x1b]0;PWNED\\a\\x1b[2J";

class TerminalOutput : public InitialisedWorld {};

// What the program wrote on the terminal. Under wine the Windows build's console is drawn on it
// with wine's own sequences (cursor hidden and shown, line erased) and "\r\n" line ends; those
// are taken out, anything the program passed through stays.
std::string programText(std::string out) {
  if (!WindowsBuild()) return out;
  static const std::regex drawing("\x1b\\[\\?25[lh]|\x1b\\[K|\r");
  return std::regex_replace(out, drawing, "");
}

TEST_F(TerminalOutput, ControlSequencesFromTheServiceAreShownEscapedOnATerminalOnly) {
  Sim::ClientCerts certs = sim->clientCerts();
  const json certReply = {{"ca_cert", world.readFile(certs.ca)},
                          {"server_cert", "server"},
                          {"user_cert", world.readFile(certs.cert)},
                          {"user_key", world.readFile(certs.key)},
                          {"reg_host", "registry" + kHostile}};
  const json groups = json::array({{{"Id", "g1"}, {"Name", "web" + kHostile}, {"Status", "CREATE_COMPLETE"}}});
  struct Case {
    const char* what;
    Args args;
    std::function<void()> prepare;
    std::string before;  // what comes right before the hostile text
  };
  const std::vector<Case> cases = {
      {"volume name",
       {"volume", "list"},
       [&] {
         sim->admin("POST", "/admin/spaces/space-guid", json({{"volumes", {"vol" + kHostile}}}).dump());
       },
       "vol"},
      {"volume inspect",
       {"volume", "inspect", "v"},
       [&] { answer("GET", "/v3/volumes/v/json", 200, "{\"Name\":\"" + kHostile + "\"}"); },
       "{\"Name\":\""},
      {"group cell", {"group", "list"}, [&] { answer("GET", "/v3/containers/groups", 200, groups.dump()); }, "web"},
      {"group inspect",
       {"group", "inspect", "web"},
       [&] { answer("GET", "/v3/containers/groups/web", 200, "group " + kHostile); },
       "group "},
      {"log", {"logs", "web-1"}, [&] { answer("GET", "/v3/containers/web-1/logs", 200, "log " + kHostile); }, "log "},
      {"error body",
       {"volume", "list"},
       [&] { answer("GET", "/v3/volumes/json", 500, "error " + kHostile); },
       "FAILED\n\nerror "},
      {"registry host",
       {"init"},
       [&] {
         sim->admin("POST", "/admin/faults",
                    json({{"port", "refresh"},
                          {"path", "/v2/tlskey/refresh"},
                          {"status", 201},
                          {"body", certReply.dump()},
                          {"count", 1}})
                        .dump());
       },
       "Authenticating with registry at host name registry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    RunResult onTerminal = world.runOnTerminal(c.args, {{"HALCYRA_COLOR", "false"}});
    const std::string shown = programText(onTerminal.out);
    EXPECT_THAT(shown, HasSubstr(c.before + kShown));
    EXPECT_THAT(shown, Not(HasSubstr("\x1b"))) << onTerminal.out;
    EXPECT_THAT(shown, Not(HasSubstr("\a")));

    c.prepare();
    RunResult piped = world.run(c.args, {{"HALCYRA_COLOR", "false"}});
    EXPECT_THAT(piped.out, HasSubstr(c.before + kHostile));
    EXPECT_EQ(piped.status, onTerminal.status);
    clearAnswers();
  }
}

}  // namespace
}  // namespace e2e
