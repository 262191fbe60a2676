// Success and failure are read from the numeric status code alone: a reason phrase that holds
// another code changes nothing. A raw server in the simulator's place sends the status lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raw_service.h"

namespace e2e {
namespace {

// Drives commands against a raw server whose status lines carry a second, misleading number in the
// reason phrase. Each case builds a complete reply, serves it on the port the command contacts,
// then runs the command. Output, exit status and request count together show that the leading code
// decided the result.
class StatusLine : public RawServiceWorld {};

// Places the status line text unchanged after "HTTP/1.1 ", so a phrase may hold digits.
// Content-Length is computed from the body: "service says no" gives 15.
std::string reply(const std::string& statusLine, const std::string& body) {
  return "HTTP/1.1 " + statusLine + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

TEST_F(StatusLine, ReasonPhraseNamingAnotherCodeChangesNothing) {
  const std::string bodyFailure = "FAILED\n\nservice says no\n\n";
  struct Case {
    Args args;
    std::string statusLine;
    int port;
    std::string out;
  };
  // The init case needs port 443 and its own failure text; the other commands go to 8443 and share
  // one.
  const std::vector<Case> cases = {
      {{"volume", "list"}, "500 Internal 200 error", 8443, bodyFailure},
      {{"group", "list"}, "500 Internal 200 error", 8443, bodyFailure},
      {{"group", "inspect", "web"}, "500 Internal 200 error", 8443, bodyFailure},
      {{"logs", "web-1"}, "500 Internal 200 error", 8443, bodyFailure},
      {{"volume", "rm", "data"}, "404 Not Found 204", 8443, bodyFailure},
      {{"volume", "list"}, "500 Server 401", 8443, bodyFailure},
      {{"init"},
       "500 Server 201 error",
       443,
       "Client certificates are being retrieved from Qel Containers...\nFAILED\nThe attempt to retrieve client "
       "certificates failed.\nUse \"halcyra login\" to log in again, or try again later.\n\nservice says no\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args) + " <- " + c.statusLine);
    auto server = serve(reply(c.statusLine, "service says no"), c.port);
    RunResult r = world.run(c.args, env());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 1);
    // Exactly one request proves that the command reached this server and did not retry after the
    // failure.
    EXPECT_EQ(server->requests().size(), 1u);
  }
}

}  // namespace
}  // namespace e2e
