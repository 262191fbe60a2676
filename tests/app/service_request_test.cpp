// The service request: the stored key pair and CA of the URL's host, the headers it sends,
// and the failures that end the command before anything is sent.
#include "core/service_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/client_key_pair.h"
#include "core/command_failure.h"
#include "temp_home.h"
#include "test_pki.h"
#include "tls_test_server.h"

namespace qc {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::KeyAndCert;
using testing::TempHome;
using testing::TestCa;
using testing::TlsTestServer;

struct Pki {
  TestCa ca{"Service CA"};
  KeyAndCert server = ca.issue("service", {"IP:127.0.0.1"});
  KeyAndCert client = ca.issue("plugin-client");
  KeyAndCert other = ca.issue("someone-else");
};

// Built at the first call and then shared, so stored sets and test servers agree on one CA for the
// whole run.
Pki& pki() {
  static Pki instance;
  return instance;
}

// The stored set of host 127.0.0.1 in a temporary home.
struct StoredSet {
  // Must be declared before the directory, which is built from its path. The directory carries the
  // host without a port, in line with RequestHost.
  TempHome home;
  std::string dir = home.path() + "/.vyx/certs/127.0.0.1";
  StoredSet() {
    TempHome::write(dir + "/ca.pem", pki().ca.certPem());
    TempHome::write(dir + "/cert.pem", pki().client.certPem);
    TempHome::write(dir + "/key.pem", pki().client.keyPem);
  }
};

// Content-Length must stay equal to the size of the body, here the 2 bytes of "{}".
constexpr const char* kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";

// Runs `request`, returning the failure text of the command ("" when it returned), with
// standard output captured into *out.
template <class F>
std::string failureOf(F request, std::string* out = nullptr) {
  ::testing::internal::CaptureStdout();
  std::string failure;
  try {
    request();
  } catch (const CommandFailure& f) {
    // For a failure that is only an exit status this text is the number, such as "1" in the
    // route-style test below.
    failure = f.text();
  }
  // Taken after the catch, so what was printed before a failure is kept too.
  std::string printed = ::testing::internal::GetCapturedStdout();
  if (out) *out = printed;
  return failure;
}

// Rows with an error text must fail with a message containing it; the row with an empty one must
// load.
TEST(ServiceRequestTest, KeyPairIsCheckedAsAMatchingPair) {
  struct Case {
    const char* what;
    std::string cert, key;  // "<none>": file absent
    const char* error;      // substring of the load error, empty for success
  } cases[] = {
      {"matching", pki().client.certPem, pki().client.keyPem, ""},
      {"key of another certificate", pki().client.certPem, pki().other.keyPem, "does not match"},
      {"key missing", pki().client.certPem, "<none>", "key.pem: No such file or directory"},
      {"certificate missing", "<none>", pki().client.keyPem, "cert.pem: No such file or directory"},
      {"certificate not PEM", "garbage", pki().client.keyPem, "no PEM certificate"},
      {"key not PEM", pki().client.certPem, pki().client.certPem, "no unencrypted PEM private key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    // The marker skips the write, so the loader meets a missing file, which is a different failure
    // from a file with unusable content.
    if (c.cert != "<none>") TempHome::write(home.path() + "/cert.pem", c.cert);
    if (c.key != "<none>") TempHome::write(home.path() + "/key.pem", c.key);
    Result<ClientKeyPair> pair = LoadClientKeyPair(home.path());
    if (*c.error == '\0') {
      ASSERT_TRUE(pair.ok()) << pair.error->message;
      // A loaded pair holds the PEM texts exactly as they are in the files.
      EXPECT_EQ(pair.value.certPem, c.cert);
      EXPECT_EQ(pair.value.keyPem, c.key);
    } else {
      ASSERT_FALSE(pair.ok());
      EXPECT_THAT(pair.error->message, HasSubstr(c.error));
    }
  }
}

// Scheme, port and path are all cut off, and an address without a scheme is accepted:
// "h.example:8443" gives "h.example".
TEST(ServiceRequestTest, HostOfAUrl) {
  const std::pair<const char*, const char*> cases[] = {{"https://h.example:8443/v3/x", "h.example"},
                                                       {"http://h.example:1/x", "h.example"},
                                                       {"https://h.example/v3/x", "h.example"},
                                                       {"h.example:8443", "h.example"}};
  for (const auto& [url, host] : cases) EXPECT_EQ(RequestHost(url), host) << url;
}

// Names are printed in canonical case and sorted, so "x-auth-token", given first, comes out last
// as "X-Auth-Token". The names to mask are matched after that change of case. The mask has
// brackets of its own inside those of the value list, hence the doubled ones.
TEST(ServiceRequestTest, HeadersTraceSortsAndMasks) {
  EXPECT_EQ(HeadersTrace({{"x-auth-token", "tok"}, {"Accept", "a"}, {"X-Auth-Project-Id", "s"}}, {"X-Auth-Token"}),
            "map[Accept:[a] X-Auth-Project-Id:[s] X-Auth-Token:[[PRIVATE DATA HIDDEN]]]");
  EXPECT_EQ(HeadersTrace({}), "map[]");
}

TEST(ServiceRequestTest, SendsTokenAndSpaceOnlyWhenGiven) {
  StoredSet set;
  TlsTestServer server(pki().server, kOk, pki().ca.certPem());
  HttpResponse both, none;
  EXPECT_EQ(failureOf([&] { both = Request(server.url("/v3/containers/usage"), "GET", "tok", "space"); }), "");
  // An empty token or space leaves its header out altogether; it is not sent with an empty value.
  EXPECT_EQ(failureOf([&] { none = Request(server.url("/v3/containers/usage"), "DELETE", "", ""); }), "");
  EXPECT_EQ(both.statusLine, "200 OK");
  EXPECT_EQ(none.body, "{}");
  auto received = server.requests();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_THAT(received[0].head, HasSubstr("GET /v3/containers/usage HTTP/1.1\r\n"));
  EXPECT_THAT(received[0].head, HasSubstr("\r\nX-Auth-Token: tok\r\n"));
  EXPECT_THAT(received[0].head, HasSubstr("\r\nX-Auth-Project-Id: space\r\n"));
  // Shows that the stored client certificate was presented in the handshake, not merely loaded.
  EXPECT_THAT(received[0].clientSubject, HasSubstr("CN=plugin-client"));
  EXPECT_THAT(received[1].head, HasSubstr("DELETE /v3/containers/usage HTTP/1.1\r\n"));
  // The common prefix covers both the token and the space header.
  EXPECT_THAT(received[1].head, Not(HasSubstr("X-Auth")));
}

// Each row spoils one file of an otherwise good set. Both request functions must then fail with
// the same text, the one that takes a token and the one that takes its own headers and body.
TEST(ServiceRequestTest, UnusableStoredSetSendsNothing) {
  struct Case {
    const char* what;
    const char* file;
    std::string content;  // "<none>": removed
    const char* failure;
  } cases[] = {
      {"key missing", "/key.pem", "<none>", "Error on loading client key pair."},
      {"key of another pair", "/key.pem", pki().other.keyPem, "Error on loading client key pair."},
      {"CA missing", "/ca.pem", "<none>", "Error on loading the service's CA certificate: open "},
      {"CA not PEM", "/ca.pem", "not a certificate", "Error on loading the service's CA certificate: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoredSet set;
    if (c.content == "<none>") std::filesystem::remove(set.dir + c.file);
    else TempHome::write(set.dir + c.file, c.content);
    TlsTestServer server(pki().server, kOk, pki().ca.certPem());
    std::string out;
    EXPECT_THAT(failureOf([&] { Request(server.url("/v3/x"), "GET", "tok", "space"); }, &out), HasSubstr(c.failure));
    // Standard output gets only the FAILED line; the reason travels in the exception's text.
    EXPECT_EQ(out, "FAILED\n");
    EXPECT_THAT(failureOf([&] { RequestWithBody(server.url("/v3/x"), "POST", {}, "{}"); }), HasSubstr(c.failure));
    // Connections are counted, not requests: the stored set has to be checked before the server is
    // contacted at all.
    EXPECT_EQ(server.connections(), 0);
  }
}

// With ReportAndExit the reason is printed by the request itself and the failure carries only
// status 1, so the dispatcher has nothing more to show.
TEST(ServiceRequestTest, RouteStyleKeyPairFailurePrintsTwoLinesWithoutFailed) {
  StoredSet set;
  std::filesystem::remove(set.dir + "/cert.pem");
  TlsTestServer server(pki().server, kOk, pki().ca.certPem());
  std::string out;
  const std::string failure = failureOf(
      [&] { RequestWithBody(server.url("/v3/x"), "POST", {}, "{}", KeyPairFailure::ReportAndExit); }, &out);
  EXPECT_EQ(failure, "1");
  EXPECT_EQ(out, "Error loading client key pair\nopen " + set.dir + "/cert.pem: No such file or directory\n");
  EXPECT_EQ(server.connections(), 0);
}

TEST(ServiceRequestTest, BodyRequestCarriesItsOwnHeadersAndBody) {
  StoredSet set;
  TlsTestServer server(pki().server, "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n", pki().ca.certPem());
  HttpResponse response;
  EXPECT_EQ(failureOf([&] {
              response = RequestWithBody(server.url("/v3/containers/groups"), "POST",
                                         {{"Accept", "application/json"}, {"content-type", "application/json"}},
                                         R"({"Name":"g"})");
            }),
            "");
  EXPECT_EQ(response.statusLine, "201 Created");
  auto received = server.requests();
  ASSERT_EQ(received.size(), 1u);
  // The header was given as "content-type" and is sent in canonical case.
  EXPECT_THAT(received[0].head, HasSubstr("\r\nContent-Type: application/json\r\n"));
  EXPECT_EQ(received[0].body, R"({"Name":"g"})");
}

// The server must hold a certificate of the stored CA, issued for the address asked for.
TEST(ServiceRequestTest, ServerOutsideTheStoredCaOrNameIsATransportFailure) {
  StoredSet set;
  TestCa otherCa{"Other CA"};
  // The first has the right address but a foreign CA, the second the right CA but another name;
  // either fault alone must be enough to refuse the server.
  const KeyAndCert impostors[] = {otherCa.issue("impostor", {"IP:127.0.0.1"}),
                                  pki().ca.issue("elsewhere", {"DNS:elsewhere.example"})};
  for (const KeyAndCert& impostor : impostors) {
    TlsTestServer server(impostor, kOk);
    const std::string url = server.url("/v3/x");
    // A transport failure leads with the method and the URL, followed by the cause, whose wording
    // is left open here.
    EXPECT_THAT(failureOf([&] { Request(url, "GET", "tok", "space"); }), HasSubstr("GET " + url + ": "));
    // The handshake has to fail before the request is sent, so the token never reaches such a
    // server.
    EXPECT_TRUE(server.requests().empty());
  }
}

}  // namespace
}  // namespace qc
