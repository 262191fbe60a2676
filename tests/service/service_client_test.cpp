// The service client: the stored key pair and CA of its directory, the headers it sends, the
// failures that stop a call before anything is sent, the trace of each exchange, and calls
// whose connections were opened ahead.
#include "service/service_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "service/cert_check.h"
#include "service/client_key_pair.h"
#include "service/pem.h"
#include "service/service_connections.h"
#include "transport/crypto_library.h"
#include "terminal/trace.h"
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

// Built once, on first use, and shared by the tests. Stored sets and test servers have to come
// from the same instance, or they would not recognise each other's CA.
Pki& pki() {
  static Pki instance;
  return instance;
}

// The stored set of host 127.0.0.1 in a temporary home.
struct StoredSet {
  // Declared before dir, which is computed from its path; both are ready when the constructor
  // writes the three files.
  TempHome home;
  std::string dir = home.path() + "/.vyx/certs/127.0.0.1";
  StoredSet() {
    TempHome::write(dir + "/ca.pem", pki().ca.certPem());
    TempHome::write(dir + "/cert.pem", pki().client.certPem);
    TempHome::write(dir + "/key.pem", pki().client.keyPem);
  }
};

// Content-Length counts the two bytes of "{}" and has to change with the body.
constexpr const char* kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";

// A client of the stored set whose trace goes to a file of the temporary home.
struct TracedClient {
  explicit TracedClient(const StoredSet& set)
      : tracePath(set.home.path() + "/trace.log"), trace(NewFileLogger(tracePath)), client(set.dir, *trace) {}
  std::string traced() const { return TempHome::read(tracePath); }
  // The order of these members matters. The logger is opened on tracePath and the client is handed
  // a reference to the logger, so each must exist before the next and outlive it.
  std::string tracePath;
  std::unique_ptr<Printer> trace;
  ServiceClient client;
};

// Leaves the method at its default, which goes out as GET; a test that needs another one sets it
// on the returned call.
ServiceCall get(const std::string& url, Headers headers = {}) {
  ServiceCall call;
  call.url = url;
  call.headers = std::move(headers);
  return call;
}

// Both files are judged together: each may be fine alone and still be refused because the key
// belongs to another certificate. In the last row a certificate stands in the key's place, so the
// file is readable PEM that holds no private key.
TEST(ServiceClientTest, KeyPairIsCheckedAsAMatchingPair) {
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
    // A new directory for each row, so a file marked absent cannot be left over from the row
    // before.
    TempHome home;
    if (c.cert != "<none>") TempHome::write(home.path() + "/cert.pem", c.cert);
    if (c.key != "<none>") TempHome::write(home.path() + "/key.pem", c.key);
    Result<ClientKeyPair> pair = LoadStoredCredentials(home.path()).pair;
    // The text is never a null pointer; an empty one marks the row that must load.
    if (*c.error == '\0') {
      ASSERT_TRUE(pair.ok()) << pair.error->message;
      EXPECT_EQ(pair.value.certPem, c.cert);
      EXPECT_EQ(pair.value.keyPem, c.key);
    } else {
      ASSERT_FALSE(pair.ok());
      EXPECT_THAT(pair.error->message, HasSubstr(c.error));
    }
  }
}

// Names are brought to canonical letter case before they are sorted and compared with the masked
// names: "x-auth-token" is printed as X-Auth-Token, after X-Auth-Project-Id, and its value is
// hidden although the two spellings differ.
TEST(ServiceClientTest, HeadersTraceSortsAndMasks) {
  EXPECT_EQ(HeadersTrace({{"x-auth-token", "tok"}, {"Accept", "a"}, {"X-Auth-Project-Id", "s"}}, {"X-Auth-Token"}),
            "map[Accept:[a] X-Auth-Project-Id:[s] X-Auth-Token:[[PRIVATE DATA HIDDEN]]]");
  EXPECT_EQ(HeadersTrace({}), "map[]");
}

TEST(ServiceClientTest, SendsTheCallsHeadersAndBodyWithTheStoredPair) {
  StoredSet set;
  TracedClient traced(set);
  // The server gets the CA as well, so that it can check the client's certificate; its subject is
  // examined below.
  TlsTestServer server(pki().server, kOk, pki().ca.certPem());
  Result<HttpResponse> withHeaders = traced.client.Send(
      get(server.url("/v3/containers/usage"), {{"X-Auth-Token", "tok"}, {"X-Auth-Project-Id", "space"}}));
  // Written in lower case on purpose: it has to reach the server as Content-Type.
  ServiceCall post = get(server.url("/v3/containers/groups"), {{"content-type", "application/json"}});
  post.method = "POST";
  post.body = R"({"Name":"g"})";
  Result<HttpResponse> posted = traced.client.Send(post);
  ASSERT_TRUE(withHeaders.ok()) << withHeaders.error->message;
  ASSERT_TRUE(posted.ok()) << posted.error->message;
  EXPECT_EQ(withHeaders.value.code, 200);
  EXPECT_EQ(withHeaders.value.statusLine, "200 OK");
  EXPECT_EQ(posted.value.body, "{}");
  auto received = server.requests();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_THAT(received[0].head, HasSubstr("GET /v3/containers/usage HTTP/1.1\r\n"));
  EXPECT_THAT(received[0].head, HasSubstr("\r\nX-Auth-Token: tok\r\n"));
  EXPECT_THAT(received[0].head, HasSubstr("\r\nX-Auth-Project-Id: space\r\n"));
  EXPECT_THAT(received[0].clientSubject, HasSubstr("CN=plugin-client"));
  EXPECT_THAT(received[1].head, HasSubstr("POST /v3/containers/groups HTTP/1.1\r\n"));
  EXPECT_THAT(received[1].head, HasSubstr("\r\nContent-Type: application/json\r\n"));
  // Headers belong to one call. The token sent by the first call on this client must not turn up
  // in the second.
  EXPECT_THAT(received[1].head, Not(HasSubstr("X-Auth")));
  EXPECT_EQ(received[1].body, R"({"Name":"g"})");
}

TEST(ServiceClientTest, EveryExchangeIsTracedUnderTheSameLabelsWithSecretsMasked) {
  StoredSet set;
  TracedClient traced(set);
  TlsTestServer server(pki().server, kOk, pki().ca.certPem());
  ServiceCall call = get(server.url("/v3/x"), {{"X-Auth-Token", "tok-secret"}, {"X-Auth-Project-Id", "space"}});
  // Spelled differently from the header itself, since a secret has to be masked whatever its
  // letter case. The project id is not listed and stays readable.
  call.secretHeaders = {"x-auth-token"};
  // The trace prints this description in the place of the body.
  call.bodyTrace = "JSON body of 2 bytes";
  ASSERT_TRUE(traced.client.Send(call).ok());
  const std::string log = traced.traced();
  // The whole log is compared, so the order is fixed too: loading the certificate, then address,
  // request header and body, then the response's status and header.
  EXPECT_EQ(log, "Cert:  [Load cert in " + set.dir + "]\nCert:  [Load cert successfully in " + set.dir + "]\nUrl [" +
                     call.url +
                     "]\nRequest Header [map[X-Auth-Project-Id:[space] X-Auth-Token:[[PRIVATE DATA HIDDEN]]]]\n"
                     "Request Body [JSON body of 2 bytes]\nResponse Status [200 OK]\nResponse Header "
                     "[map[Content-Length:[2]]]\n");
}

// Waits (bounded) until the server has taken `count` connections.
bool connectionsReach(const TlsTestServer& server, int count) {
  // At least 1 ms for each of 10000 rounds allows ten seconds or more before giving up. The
  // comparison is repeated after the loop, so running out of time returns false.
  for (int i = 0; i < 10000 && server.connections() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return server.connections() >= count;
}

TEST(ServiceClientTest, CallOpenedAheadGoesOverItsConnectionOnlyWhenTheSameCallIsSent) {
  StoredSet set;
  auto trace = NewFileLogger(set.home.path() + "/trace.log");
  TlsTestServer server(pki().server, kOk, testing::TlsTestServerOptions{pki().ca.certPem(), 0, "", true});
  {
    // Declared before the client, which keeps a pointer to it. The enclosing block ends its life
    // before the final checks, so a connection still unused is closed by then.
    ServiceConnections connections;
    const ServiceClient client(set.dir, *trace, &connections);
    const ServiceCall usage = get(server.url("/v3/containers/usage"), {{"X-Auth-Token", "tok"}});
    const ServiceCall version = get(server.url("/v3/containers/version"));
    // Differs from usage in the token alone. Matching calls by URL would send it over a connection
    // prepared for somebody else's token.
    ServiceCall otherToken = usage;
    otherToken.headers = {{"X-Auth-Token", "other"}};
    client.OpenAhead({usage, version});
    // One connection for each of the two calls. Waiting for both makes sure that the empty request
    // list below means held back and not merely late.
    ASSERT_TRUE(connectionsReach(server, 2));
    EXPECT_TRUE(server.requests().empty()) << "sent before its call";

    Result<HttpResponse> sent = client.Send(usage);
    ASSERT_TRUE(sent.ok()) << sent.error->message;
    Result<HttpResponse> differs = client.Send(otherToken);  // the same URL, not the same call
    ASSERT_TRUE(differs.ok()) << differs.error->message;
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_THAT(server.requests()[0].head, HasSubstr("X-Auth-Token: tok\r\n"));
    EXPECT_THAT(server.requests()[1].head, HasSubstr("X-Auth-Token: other\r\n"));
    // The second call went over the first one's kept connection, not a new one.
    EXPECT_EQ(server.connections(), 2);
  }
  // The version call was never sent: its connection closed unused.
  EXPECT_EQ(server.requests().size(), 2u);
  // Read after the block has ended. Opening ahead must leave no trace of a call that was never
  // sent; an entry here would report an exchange that did not happen.
  const std::string log = TempHome::read(set.home.path() + "/trace.log");
  EXPECT_EQ(log.find("containers/version"), std::string::npos);
}

TEST(ServiceClientTest, CallOpenedAheadWhoseConnectionTheServerDroppedGoesOverANewOne) {
  StoredSet set;
  auto trace = NewFileLogger(set.home.path() + "/trace.log");
  testing::TlsTestServerOptions options{pki().ca.certPem(), 0, "", false};
  // Far shorter than the 400 ms the test sleeps, so the connection is already closed when Send
  // wants to use it.
  options.closeIdleAfterMs = 100;
  TlsTestServer server(pki().server, kOk, options);
  ServiceConnections connections;
  const ServiceClient client(set.dir, *trace, &connections);
  const ServiceCall volumes = get(server.url("/v3/volumes/json"));
  client.OpenAhead({volumes});
  ASSERT_TRUE(connectionsReach(server, 1));
  // The server closes the idle connection while the call is still held back.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Result<HttpResponse> sent = client.Send(volumes);
  ASSERT_TRUE(sent.ok()) << sent.error->message;
  EXPECT_EQ(sent.value.body, "{}");
  // The call arrives exactly once although two connections were made: the first was dropped before
  // it carried a request, the second was opened by Send.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.connections(), 2);
}

// The connection kept from the first call must not stand in for the check of the files. The second
// call has to notice the changed key and fail, even though a usable connection may still be open.
TEST(ServiceClientTest, StoredSetChangedWithinARunIsCheckedAgain) {
  StoredSet set;
  auto trace = NewFileLogger(set.home.path() + "/trace.log");
  TlsTestServer server(pki().server, kOk, testing::TlsTestServerOptions{pki().ca.certPem(), 0, "", true});
  ServiceConnections connections;
  const ServiceClient client(set.dir, *trace, &connections);
  ASSERT_TRUE(client.Send(get(server.url("/v3/a"))).ok());
  TempHome::write(set.dir + "/key.pem", pki().other.keyPem);  // no longer the certificate's key
  Result<HttpResponse> sent = client.Send(get(server.url("/v3/b")));
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error->kind, ErrorKind::kKeyPair);
  // Just the first call was received; the second failed before its request went out.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ServiceClientTest, UnusableStoredSetSendsNothing) {
  struct Case {
    const char* what;
    // Appended to the set's directory, hence the leading slash.
    const char* file;
    std::string content;  // "<none>": removed
    ErrorKind kind;
    const char* failure;
  } cases[] = {
      {"key missing", "/key.pem", "<none>", ErrorKind::kKeyPair, "Error on loading client key pair."},
      {"certificate missing", "/cert.pem", "<none>", ErrorKind::kKeyPair, "Error on loading client key pair."},
      {"key of another pair", "/key.pem", pki().other.keyPem, ErrorKind::kKeyPair, "Error on loading client key pair."},
      {"CA missing", "/ca.pem", "<none>", ErrorKind::kCa, "Error on loading the service's CA certificate: open "},
      {"CA not PEM", "/ca.pem", "not a certificate", ErrorKind::kCa, "Error on loading the service's CA certificate: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from a complete, matching set and spoils one file, so the error can have no
    // other source.
    StoredSet set;
    if (c.content == "<none>") std::filesystem::remove(set.dir + c.file);
    else TempHome::write(set.dir + c.file, c.content);
    TracedClient traced(set);
    TlsTestServer server(pki().server, kOk, pki().ca.certPem());
    Result<HttpResponse> sent = traced.client.Send(get(server.url("/v3/x")));
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error->kind, c.kind);
    EXPECT_THAT(sent.error->message, HasSubstr(c.failure));
    // The key pair's own load error travels with it, for the commands that show it.
    if (sent.error->kind == ErrorKind::kKeyPair) {
      ASSERT_TRUE(sent.error->cause);
      EXPECT_FALSE(sent.error->cause->message.empty());
    }
    // The set is judged before the client connects, so a broken one does not even reach the
    // server.
    EXPECT_EQ(server.connections(), 0);
  }
}

constexpr std::time_t kFrom = 1614834367;   // 2021-03-04 05:06:07 UTC
constexpr std::time_t kUntil = 1952255655;  // 2031-11-12 13:14:15 UTC

// The time is passed in, so the outcome does not depend on the day the test runs. The usable
// period includes its first second and excludes its last: at kFrom the certificate is accepted, at
// kUntil - 1 still, and at kUntil it counts as expired.
TEST(ServiceClientTest, CertificateOutsideItsDatesNamesTheDateAndInit) {
  // Has to come before DecodeCertificate, which needs the crypto library loaded.
  ASSERT_TRUE(LoadCryptoLibrary().ok());
  const std::shared_ptr<X509> cert = DecodeCertificate(pki().ca.issueValid("client", kFrom, kUntil).certPem);
  ASSERT_TRUE(cert);
  const std::string expired =
      "The client certificate expired on 2031-11-12 13:14:15 UTC. Run \"halcyra qc init\" to fetch new client "
      "certificates.";
  const std::string early =
      "The client certificate is valid only from 2021-03-04 05:06:07 UTC on: check the date and time of this "
      "computer, or run \"halcyra qc init\" to fetch new client certificates.";
  struct Case {
    const char* what;
    std::time_t now;
    std::string failure;  // empty: usable
  } cases[] = {
      {"a second before its first day", kFrom - 1, early},
      {"years before", kFrom - 3 * 365 * 86400L, early},
      {"its first second", kFrom, ""},
      {"in between", kFrom + (kUntil - kFrom) / 2, ""},
      {"a second before its end", kUntil - 1, ""},
      {"at its end", kUntil, expired},
      {"a day after", kUntil + 86400, expired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MaybeError failure = CheckCertificateDates(cert.get(), c.now);
    EXPECT_EQ(failure ? failure->message : "", c.failure);
  }
}

// A stored certificate that has expired or is not valid yet is refused before any connection
// is made, opened ahead or not; a client that does not check dates (init's) sends with it.
TEST(ServiceClientTest, StoredCertificateOutsideItsDatesSendsNothing) {
  // Send goes by the real clock, so these dates are laid around the present. A full day of
  // distance keeps a slow run from crossing a limit.
  const std::time_t now = std::time(nullptr);
  struct Case {
    const char* what;
    std::time_t from, until;
    const char* failure;
  } cases[] = {
      {"expired", now - 20 * 86400, now - 86400, "The client certificate expired on "},
      {"not yet valid", now + 86400, now + 20 * 86400, "The client certificate is valid only from "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoredSet set;
    // Certificate and key are replaced together. The new certificate beside the old key would be
    // refused as a mismatched pair and the dates would not be what is tested.
    const KeyAndCert dated = pki().ca.issueValid("plugin-client", c.from, c.until);
    TempHome::write(set.dir + "/cert.pem", dated.certPem);
    TempHome::write(set.dir + "/key.pem", dated.keyPem);
    auto trace = NewFileLogger(set.home.path() + "/trace.log");
    TlsTestServer server(pki().server, kOk, testing::TlsTestServerOptions{"", 0, "", true});
    const ServiceCall call = get(server.url("/v3/x"));
    {
      ServiceConnections connections;
      const ServiceClient client(set.dir, *trace, &connections);
      // Reports nothing itself; the refusal has to come from the Send that follows.
      client.OpenAhead({call});
      Result<HttpResponse> sent = client.Send(call);
      ASSERT_FALSE(sent.ok());
      EXPECT_EQ(sent.error->kind, ErrorKind::kCertificateDates);
      EXPECT_THAT(sent.error->message, HasSubstr(c.failure));
    }
    // Checked after the shared connections are gone, so an attempt made by OpenAhead would have
    // been counted too.
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(server.requests().empty());

    // Same directory and same call, with the date check switched off. That it succeeds shows that
    // the dates alone stopped the client above.
    const ServiceClient unchecked(set.dir, *trace, nullptr, std::nullopt, CertificateDates::kNotChecked);
    Result<HttpResponse> sent = unchecked.Send(call);
    ASSERT_TRUE(sent.ok()) << sent.error->message;
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

// A call whose token or certificate would travel in the clear, or whose header would end its
// line early, is refused by both kinds of send before any connection is made.
TEST(ServiceClientTest, PlainHttpAndControlCharactersInHeadersSendNothing) {
  StoredSet set;
  TracedClient traced(set);
  TlsTestServer server(pki().server, kOk, pki().ca.certPem());
  const std::string https = server.url("/v3/x");
  const std::string http = "http" + https.substr(5);
  const std::string headerRefused = "The request to \"" + https + "\" was not sent: the value of its header ";
  // The NUL row passes its length, 5, because a plain C string would end after "tok" and hold
  // nothing to refuse. The tab row shows that a character which cannot end a line is refused as
  // well.
  struct Case {
    const char* what;
    ServiceCall call;
    std::string message;
  } cases[] = {
      {"plain http", get(http, {{"X-Auth-Token", "tok"}}),
       "The request to \"" + http +
           "\" was not sent: the access token and the client certificate are sent over "
           "https only."},
      {"no scheme", get(https.substr(8)),
       "The request to \"" + https.substr(8) +
           "\" was not sent: the access token and the client certificate are "
           "sent over https only."},
      {"CR LF in a value", get(https, {{"X-Auth-Project-Id", "space\r\nX-Injected: 1"}}),
       headerRefused + "\"X-Auth-Project-Id\" holds a control character."},
      {"LF alone", get(https, {{"X-Auth-Token", "tok\nX-Injected: 1"}}),
       headerRefused + "\"X-Auth-Token\" holds a control character."},
      {"NUL", get(https, {{"X-Auth-Token", std::string("tok\0x", 5)}}),
       headerRefused + "\"X-Auth-Token\" holds a control character."},
      {"tab", get(https, {{"Accept", "a\tb"}}), headerRefused + "\"Accept\" holds a control character."},
      {"DEL", get(https, {{"Accept", "a\x7f"}}), headerRefused + "\"Accept\" holds a control character."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool trustedRoots : {false, true}) {
      Result<HttpResponse> sent =
          trustedRoots ? traced.client.SendWithTrustedRoots(c.call) : traced.client.Send(c.call);
      ASSERT_FALSE(sent.ok());
      EXPECT_EQ(sent.error->kind, ErrorKind::kRefusedCall);
      EXPECT_EQ(sent.error->message, c.message);
      // The header value itself (perhaps the token) is never shown.
      EXPECT_THAT(sent.error->message, Not(HasSubstr("X-Injected")));
    }
  }
  // One server serves all rows, so this covers both kinds of send in each of them.
  EXPECT_EQ(server.connections(), 0);
  // Not even the lines about loading the certificate appear: the call is refused before the stored
  // set is read.
  EXPECT_EQ(traced.traced(), "");
}

// A client made with a refusal (an address that cannot be used) fails every call with it
// without reading its set or connecting.
TEST(ServiceClientTest, RefusingClientSendsNothing) {
  StoredSet set;
  auto trace = NewFileLogger(set.home.path() + "/trace.log");
  // The exact message is compared below, so the refusal given here has to come back unchanged from
  // both kinds of send.
  ServiceClient client("", *trace, nullptr, Error("the address cannot be used", ErrorKind::kRefusedCall));
  TlsTestServer server(pki().server, kOk, pki().ca.certPem());
  for (bool trustedRoots : {false, true}) {
    Result<HttpResponse> sent =
        trustedRoots ? client.SendWithTrustedRoots(get(server.url("/v3/x"))) : client.Send(get(server.url("/v3/x")));
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error->message, "the address cannot be used");
  }
  EXPECT_EQ(server.connections(), 0);
}

// The server must hold a certificate of the stored CA, issued for the address asked for.
TEST(ServiceClientTest, ServerOutsideTheStoredCaOrNameIsATransportFailure) {
  StoredSet set;
  TracedClient traced(set);
  TestCa otherCa{"Other CA"};
  // Each certificate fails in one respect. The first names the right address but comes from an
  // unknown CA; the second comes from the stored CA but names another host. Accepting either would
  // mean that one of the two checks is not made.
  const KeyAndCert impostors[] = {otherCa.issue("impostor", {"IP:127.0.0.1"}),
                                  pki().ca.issue("elsewhere", {"DNS:elsewhere.example"})};
  for (const KeyAndCert& impostor : impostors) {
    TlsTestServer server(impostor, kOk);
    const std::string url = server.url("/v3/x");
    Result<HttpResponse> sent = traced.client.Send(get(url));
    ASSERT_FALSE(sent.ok());
    EXPECT_THAT(sent.error->message, HasSubstr("GET " + url + ": "));
    // The handshake has to fail before the request is written, or its headers would already be in
    // the wrong hands.
    EXPECT_TRUE(server.requests().empty());
  }
}

}  // namespace
}  // namespace qc
