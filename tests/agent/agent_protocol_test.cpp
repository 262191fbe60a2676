// What the command and the connection agent agree on without a socket: the durations of
// QC_KEEP_CONNECTIONS, the requests the agent forwards, the frames' payloads and the socket's
// name of a certificate set.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "agent/agent_names.h"
#include "agent/agent_protocol.h"

namespace qc {
namespace {

using std::chrono::milliseconds;

// A nullopt row is a value that must be refused, and zero is refused even with a unit, so "0s"
// does not become a duration of 0 ms. The last row guards the multiplication: 99999999999999 hours
// are about 3.6e20 ms, more than a signed 64-bit count can hold (about 9.2e18), so it must be
// refused and not wrap.
TEST(KeepConnectionsFor, TakesWholeSecondsMinutesAndHoursAlone) {
  const struct {
    const char* value;
    std::optional<milliseconds> duration;
  } cases[] = {
      {"90s", milliseconds(90'000)},
      {"10m", milliseconds(600'000)},
      {"1h", milliseconds(3'600'000)},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"off", std::nullopt},
      {"0s", std::nullopt},
      {"90", std::nullopt},
      {"1x", std::nullopt},
      {"-1s", std::nullopt},
      {"1.5s", std::nullopt},
      {" 1s", std::nullopt},
      {"99999999999999h", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(KeepConnectionsFor(c.value), c.duration) << c.value;
}

// Methods are matched by exact case and paths by what follows the resource prefix, so
// "/v3/containers" without a further segment is refused. Dot segments are refused because a server
// may resolve them: "/v3/volumes/../../admin" comes out as "/admin". A CR LF in the path would end
// the request line and begin a header of its own.
TEST(IsForwardedPath, OnlyThePluginsOwnRequestsToTheApi) {
  const struct {
    const char* method;
    const char* path;
    bool forwarded;
  } cases[] = {
      {"GET", "/v3/volumes/json", true},
      {"POST", "/v3/volumes/create?name=a%20b", true},
      {"DELETE", "/v3/volumes/v1", true},
      {"GET", "/v3/containers/json?group=web", true},
      {"POST", "/v3/containers/floating-ips/request", true},
      {"POST", "/v3/containers/groups/web/maproute", true},
      {"PUT", "/v3/registry/namespaces/team", true},
      {"PATCH", "/v3/containers/groups/web", true},
      {"GET", "/v2/tlskey/refresh", false},
      {"GET", "/admin/requests", false},
      {"GET", "/v3/containers", false},
      {"GET", "/v3/volumes/../../admin", false},
      {"GET", "/v3/volumes/./json", false},
      {"GET", "/v3/volumes/..", false},
      {"GET", "/v3/volumes/a b", false},
      {"GET", "/v3/volumes/a\r\nHost: other", false},
      {"GET", "/v3/volumes/json#x", false},
      {"CONNECT", "/v3/volumes/json", false},
      {"get", "/v3/volumes/json", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsForwardedPath(c.method, c.path), c.forwarded) << c.method << " " << c.path;
}

TEST(AgentFrames, PayloadsComeBackAsTheyWentAndCutOnesAreRefused) {
  HttpRequest request;
  request.method = "POST";
  request.url = "https://127.0.0.1:8443/v3/containers/groups";
  request.headers = {{"X-Auth-Token", "bearer secret"}, {"X-Auth-Project-Id", ""}};
  // The explicit length keeps the zero byte and what follows it; without it the string would end
  // after the 5 bytes before the zero. An empty header value and a zero byte must both survive the
  // trip.
  request.body = std::string("{\"a\":\0\"b\"}", 10);
  TimeLimits limits;
  // Three different values, so that limits written and read in a different order would show.
  limits.connect = milliseconds(300);
  limits.handshake = milliseconds(400);
  limits.stall = milliseconds(500);
  const std::string payload = RequestPayload(request, limits);
  std::optional<ForwardedRequest> back = ParseRequestPayload(payload);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->method, request.method);
  EXPECT_EQ(back->url, request.url);
  EXPECT_EQ(back->headers, request.headers);
  EXPECT_EQ(back->body, request.body);
  EXPECT_EQ(back->limits.connect, limits.connect);
  EXPECT_EQ(back->limits.handshake, limits.handshake);
  EXPECT_EQ(back->limits.stall, limits.stall);
  // Each proper prefix, from the empty string up to one byte short, must be refused, so a cut
  // payload can't pass for a shorter request.
  for (size_t cut = 0; cut < payload.size(); ++cut)
    EXPECT_FALSE(ParseRequestPayload(payload.substr(0, cut))) << "cut at " << cut;
  // The payload has to be used up exactly; one byte too many is refused as well.
  EXPECT_FALSE(ParseRequestPayload(payload + "x"));

  HttpResponse head;
  head.code = 201;
  head.statusLine = "201 Created";
  head.headers = {{"Content-Type", "application/json"}};
  std::optional<HttpResponse> headBack = ParseHeadPayload(HeadPayload(head));
  ASSERT_TRUE(headBack);
  EXPECT_EQ(headBack->code, 201);
  EXPECT_EQ(headBack->statusLine, head.statusLine);
  EXPECT_EQ(headBack->headers, head.headers);

  // The kind travels beside the text, so the receiving side can still tell a transport failure
  // from others.
  std::optional<Error> error = ParseErrorPayload(ErrorPayload(Error("GET u: stalled", ErrorKind::kTransport)));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "GET u: stalled");
  EXPECT_EQ(error->kind, ErrorKind::kTransport);

  // The 10 bytes are a 5-byte header and the 5 bytes of "piece". The length in the header counts
  // the payload alone, so it reads 5 and not 10.
  const std::string frame = FrameText('B', "piece");
  ASSERT_EQ(frame.size(), 10u);
  const auto header = FrameHeader(std::string_view(frame).substr(0, 5));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->first, 'B');
  EXPECT_EQ(header->second, 5u);
}

// The 21 characters are 16 before the 5 of ".sock". The same two inputs must give the same name on
// each call, and a change in either the directory or the set's text must give another.
TEST(AgentSocketName, OneNamePerCertificateDirectoryAndSet) {
  const std::string name = AgentSocketName("/home/u/.vyx/certs/h", "client certificate\nA");
  EXPECT_EQ(name.size(), 21u);
  EXPECT_TRUE(name.ends_with(".sock"));
  EXPECT_EQ(AgentSocketName("/home/u/.vyx/certs/h", "client certificate\nA"), name);
  EXPECT_NE(AgentSocketName("/home/u/.vyx/certs/h", "client certificate\nB"), name);
  EXPECT_NE(AgentSocketName("/home/v/.vyx/certs/h", "client certificate\nA"), name);
}

}  // namespace
}  // namespace qc
