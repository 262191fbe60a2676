// The libcurl exchange against an in-process TLS server: what is sent, how the status line is
// kept, which servers and proxies are refused or ignored, which requests share a kept
// connection, and a request held back until its gate opens.
#include "transport/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "transport/connection_pool.h"
#include "transport/transfer_gate.h"
#include "test_pki.h"
#include "tls_test_server.h"

namespace qc {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::KeyAndCert;
using testing::TestCa;
using testing::TlsTestServer;
using testing::TlsTestServerOptions;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before the variable is set, because the memory getenv points to may
  // change with the next setenv.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* name_;
  // Empty when the variable was not set at all. That differs from a variable set to an empty
  // string, and the destructor restores each of the two as it was.
  std::optional<std::string> old_;
};

struct Pki {
  TestCa ca{"Service CA"};
  KeyAndCert server = ca.issue("service", {"IP:127.0.0.1", "DNS:localhost"});
  KeyAndCert client = ca.issue("plugin-client");
};

Pki& pki() {
  // Built on first use and then shared by the tests of the process, so keys and certificates are
  // not generated again for each one.
  static Pki instance;
  return instance;
}

// A request that the test server accepts: it trusts the test CA and carries a client certificate.
// The method is left at its default, GET, and no pool is set, so the exchange gets a connection of
// its own. Tests change single fields from here.
HttpRequest serviceRequest(const TlsTestServer& server, const std::string& path = "/v3/x") {
  HttpRequest r;
  r.url = server.url(path);
  r.caPem = pki().ca.certPem();
  r.clientCertPem = pki().client.certPem;
  r.clientKeyPem = pki().client.keyPem;
  return r;
}

// A request sent on a thread of its own and held back by its gate once its connection stands.
// Leaving closes the gate and waits for the thread, also after a failed assertion.
class HeldExchange {
 public:
  explicit HeldExchange(HttpRequest request) : request_(std::move(request)) {
    request_.gate = &gate_;
    // Started last, when every member the thread touches exists. The thread and the request hold
    // pointers into this object, which is why copying is ruled out.
    transfer_ = std::thread([this] { result_ = SendHttp(request_); });
  }
  ~HeldExchange() {
    // Closing comes before joining: a thread still waiting at the gate would otherwise never end.
    // After Finish the thread is no longer joinable and only the gate is closed, possibly a second
    // time.
    gate_.Close();
    if (transfer_.joinable()) transfer_.join();
  }
  HeldExchange(const HeldExchange&) = delete;
  HeldExchange& operator=(const HeldExchange&) = delete;

  // Waits (bounded) until the connection stands and the request waits at the gate.
  bool WaitUntilHeld() {
    // Polls about once a millisecond for up to 10000 rounds, so at least ten seconds pass before
    // it gives up. An exchange that fails before it reaches the gate also ends in false, after the
    // full wait.
    for (int i = 0; i < 10000 && !gate_.WaitingSince(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return gate_.WaitingSince().has_value();
  }
  // Opens (or closes) the gate and gives the exchange's result.
  Result<HttpResponse> Finish(bool open) {
    if (open) gate_.Open();
    else gate_.Close();
    // The result is written by the other thread and may be read only after this join. Joining
    // twice throws, so Finish can be called once per exchange.
    transfer_.join();
    return result_;
  }

 private:
  HttpRequest request_;
  TransferGate gate_;
  Result<HttpResponse> result_;
  std::thread transfer_;
};

// Gives the first header whose name matches exactly, letter case included. The text for a missing
// header keeps it apart from one that is present with an empty value.
std::string headerValue(const HttpResponse& response, const std::string& name) {
  for (const auto& [n, v] : response.headers)
    if (n == name) return v;
  return "<absent>";
}

TEST(HttpClientTest, StatusLineIsTheFinalResponsesWithTheStandardReasonWhenMissing) {
  struct Case {
    const char* raw;
    int code;
    const char* statusLine;
    const char* marker;  // the X-Mark header of the final response
  } cases[] = {
      {"HTTP/1.1 201 Created\r\nX-Mark: a\r\nContent-Length: 2\r\n\r\nok", 201, "201 Created", "a"},
      {"HTTP/1.1 204 \r\nX-Mark: b\r\n\r\n", 204, "204 No Content", "b"},
      {"HTTP/1.1 404\r\nX-Mark: c\r\nContent-Length: 0\r\n\r\n", 404, "404 Not Found", "c"},
      {"HTTP/1.1 103 Early Hints\r\nX-Mark: early\r\n\r\nHTTP/1.1 500 Server Broke Down\r\nX-Mark: d\r\n"
       "Content-Length: 4\r\n\r\nbody",
       500, "500 Server Broke Down", "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    // The third argument is the CA for client certificates: with it, the server turns away clients
    // that show none.
    TlsTestServer server(pki().server, c.raw, pki().ca.certPem());
    Result<HttpResponse> r = SendHttp(serviceRequest(server));
    // The streamed message is evaluated only if the assertion fails, so the error is dereferenced
    // only when there is one.
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(r.value.code, c.code);
    EXPECT_EQ(r.value.statusLine, c.statusLine);
    // In the last case the interim 103 reply carries the same header with the value "early".
    // Getting "d" shows that headers of interim replies do not leak into the final response.
    EXPECT_EQ(headerValue(r.value, "X-Mark"), c.marker);
  }
}

TEST(HttpClientTest, SendsMethodHeadersBodyAndClientCertificate) {
  TlsTestServer server(pki().server, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", pki().ca.certPem());
  HttpRequest put = serviceRequest(server, "/v2/tlskey/refresh");
  put.method = "PUT";
  // The names are given in mixed forms and are expected on the wire in canonical form. The empty
  // value is a special case, since libcurl drops a header written as a name and a colon with
  // nothing after it.
  put.headers = {{"x-auth-token", ""}, {"X-AUTH-PROJECT-ID", "space"}};
  HttpRequest post = serviceRequest(server, "/v3/groups");
  post.method = "POST";
  post.headers = {{"content-type", "application/json"}};
  post.body = R"({"a":1})";

  Result<HttpResponse> putResult = SendHttp(put);
  Result<HttpResponse> postResult = SendHttp(post);
  ASSERT_TRUE(putResult.ok()) << putResult.error->message;
  ASSERT_TRUE(postResult.ok()) << postResult.error->message;
  EXPECT_EQ(postResult.value.body, "hello");

  auto received = server.requests();
  // A fatal assertion, because the lines below index both entries.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_THAT(received[0].head, HasSubstr("PUT /v2/tlskey/refresh HTTP/1.1\r\n"));
  EXPECT_THAT(received[0].head, HasSubstr("\r\nX-Auth-Token:\r\n"));  // sent although empty
  EXPECT_THAT(received[0].head, HasSubstr("\r\nX-Auth-Project-Id: space"));
  // A PUT without a body still announces a length of zero, and no content type is made up for it.
  EXPECT_THAT(received[0].head, HasSubstr("\r\nContent-Length: 0"));
  EXPECT_THAT(received[0].head, Not(HasSubstr("Content-Type")));
  EXPECT_THAT(received[0].clientSubject, HasSubstr("CN=plugin-client"));
  EXPECT_THAT(received[1].head, HasSubstr("POST /v3/groups HTTP/1.1\r\n"));
  EXPECT_THAT(received[1].head, HasSubstr("\r\nContent-Type: application/json"));
  // libcurl can add an Expect header to requests with a body and then wait for an interim reply
  // before sending it; the client must not let that happen.
  EXPECT_THAT(received[1].head, Not(HasSubstr("Expect:")));
  EXPECT_EQ(received[1].body, R"({"a":1})");
  // Every exchange opens its own connection.
  EXPECT_EQ(server.connections(), 2);
}

TEST(HttpClientTest, PooledExchangesShareAConnectionOnlyUnderTheSameKey) {
  TlsTestServer server(pki().server, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                       TlsTestServerOptions{pki().ca.certPem(), 0, "", true});
  ConnectionPool pool;  // declared after the server: hangs up first
  // The first request opens a connection and the second reuses it. Identity B must not ride on it
  // and opens another, and the last request finds A's connection still kept, which makes 2
  // connections for 4 requests.
  for (const char* key : {"identity A", "identity A", "identity B", "identity A"}) {
    SCOPED_TRACE(key);
    HttpRequest request = serviceRequest(server);
    request.pool = &pool;
    request.poolKey = key;
    Result<HttpResponse> r = SendHttp(request);
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(r.value.body, "ok");
  }
  EXPECT_EQ(server.requests().size(), 4u);
  EXPECT_EQ(server.connections(), 2);
}

TEST(HttpClientTest, HeldRequestIsSentOnlyWhenItsGateOpens) {
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "opened" : "closed");
    TlsTestServer server(pki().server, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", pki().ca.certPem());
    HeldExchange held(serviceRequest(server));
    ASSERT_TRUE(held.WaitUntilHeld()) << "the connection did not come to stand";
    // The connection is made ahead of the gate, but not a byte of the request may have produced an
    // entry at the server yet.
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(server.requests().empty());
    const Result<HttpResponse> result = held.Finish(open);
    if (open) {
      ASSERT_TRUE(result.ok()) << result.error->message;
      EXPECT_EQ(result.value.body, "ok");
      EXPECT_EQ(server.requests().size(), 1u);
    } else {
      ASSERT_FALSE(result.ok());
      // This kind tells the caller that the request never left, which the server's empty list
      // confirms.
      EXPECT_EQ(result.error->kind, ErrorKind::kUnsent);
      EXPECT_TRUE(server.requests().empty());
    }
  }
}

TEST(HttpClientTest, HeldRequestIsNotSentOverAConnectionTheServerDropped) {
  TlsTestServerOptions options{pki().ca.certPem(), 0, "", false};
  // The server hangs up after 100 ms without a request, and the 400 ms pause below is well past
  // that.
  options.closeIdleAfterMs = 100;
  TlsTestServer server(pki().server, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", options);
  HeldExchange held(serviceRequest(server));
  ASSERT_TRUE(held.WaitUntilHeld()) << "the connection did not come to stand";
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the server has closed it by now
  const Result<HttpResponse> result = held.Finish(true);
  ASSERT_FALSE(result.ok());
  // Opening the gate is not enough: the dropped connection is noticed before the request goes out.
  // It is reported under a kind of its own, apart from the closed gate's kUnsent.
  EXPECT_EQ(result.error->kind, ErrorKind::kStaleConnection) << result.error->message;
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClientTest, BytesTricklingInRestartTheStallClock) {
  // Each line takes longer than the stall limit to arrive, a byte at a time: the status line,
  // a header line and a chunk's size line with an extension.
  const char* replies[] = {
      "HTTP/1.1 200 OK\r\nX-Padding: abcdefghij\r\nContent-Length: 2\r\n\r\nok",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;name=abcdefghij\r\nok\r\n0\r\n\r\n",
  };
  for (const char* reply : replies) {
    SCOPED_TRACE(reply);
    TlsTestServerOptions options{pki().ca.certPem(), 0, "", false};
    // At 20 ms a byte, the 200 ms stall limit equals ten bytes. The status line with its line end
    // has 17 bytes and takes about 340 ms, so a clock restarted only by complete lines would run
    // out in the middle of it.
    options.trickleMs = 20;
    TlsTestServer server(pki().server, reply, options);
    HttpRequest request = serviceRequest(server);
    TimeLimits limits;
    limits.stall = std::chrono::milliseconds(200);
    request.limits = limits;
    Result<HttpResponse> result = SendHttp(request);
    ASSERT_TRUE(result.ok()) << result.error->message;
    EXPECT_EQ(result.value.body, "ok");
  }
}

TEST(HttpClientTest, RefusesServersNotChainingToTheCaOrNotNamingTheHost) {
  TestCa otherCa{"Other CA"};
  struct Case {
    const char* what;
    KeyAndCert serverCert;
    std::string url;
  } cases[] = {
      {"other CA", otherCa.issue("service", {"IP:127.0.0.1"}), "https://127.0.0.1:%d/"},
      {"wrong name", pki().ca.issue("service", {"DNS:elsewhere.example"}), "https://127.0.0.1:%d/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No client CA is given here, so the server accepts the client whatever it shows, and a
    // failure comes from the client's own check of the server.
    TlsTestServer server(c.serverCert, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    HttpRequest request = serviceRequest(server);
    Result<HttpResponse> r = SendHttp(request);
    ASSERT_FALSE(r.ok());
    EXPECT_THAT(r.error->message, HasSubstr(request.url));
    // The refusal has to come before the request is sent, so that its headers and body do not
    // reach a server that failed the check.
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST(HttpClientTest, ServerRefusingTheMissingClientCertificateIsAnError) {
  TlsTestServer server(pki().server, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", pki().ca.certPem());
  HttpRequest request = serviceRequest(server);
  request.clientCertPem.clear();
  request.clientKeyPem.clear();
  Result<HttpResponse> r = SendHttp(request);
  // Under TLS 1.3 a client may regard the handshake as finished before the server rejects it, so
  // the error can surface as late as the first read. The check holds either way.
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(server.requests().empty());
}

// A proxy variable naming a closed port: used only when the request asks for the
// environment's proxies.
TEST(HttpClientTest, EnvironmentProxyOnlyWhenAsked) {
  TlsTestServer server(pki().server, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  // Several variables are set because libcurl looks for a proxy under more than one name. Each
  // object puts its variable back when the test ends.
  ScopedEnv https("https_proxy", "http://127.0.0.1:9");
  ScopedEnv upper("HTTPS_PROXY", "http://127.0.0.1:9");
  ScopedEnv all("ALL_PROXY", "http://127.0.0.1:9");
  ScopedEnv noProxy("NO_PROXY", "");

  HttpRequest direct = serviceRequest(server);
  Result<HttpResponse> directResult = SendHttp(direct);
  EXPECT_TRUE(directResult.ok()) << directResult.error->message;

  HttpRequest proxied = serviceRequest(server);
  proxied.useEnvProxy = true;
  EXPECT_FALSE(SendHttp(proxied).ok());
  // The one request is the direct one. The proxied attempt fails at the closed port and must not
  // fall back to a direct connection.
  EXPECT_EQ(server.requests().size(), 1u);
}

// Without a CA of its own, the request trusts SSL_CERT_FILE when it is set.
TEST(HttpClientTest, SystemRootsFollowSslCertFile) {
  const std::string dir = ::testing::TempDir() + "/http_client_roots";
  std::filesystem::create_directories(dir);
  TestCa unrelated{"Unrelated CA"};
  // The second bundle is the counter-check: if trust came from anywhere but the file, that case
  // would succeed too.
  const std::pair<std::string, bool> cases[] = {{pki().ca.certPem(), true}, {unrelated.certPem(), false}};
  for (const auto& [bundle, trusted] : cases) {
    // The temporary stream is destroyed at the end of this statement, so the bundle is fully
    // written before the request reads it. Both cases use the same path, so the file must be read
    // anew each time.
    std::ofstream(dir + "/bundle.pem") << bundle;
    ScopedEnv file("SSL_CERT_FILE", dir + "/bundle.pem");
    // Points at a directory that does not exist, so that certificates installed on the machine
    // cannot add to the trusted ones.
    ScopedEnv certDir("SSL_CERT_DIR", dir + "/no-such-dir");
    TlsTestServer server(pki().server, "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n");
    HttpRequest request;
    request.method = "PUT";
    request.url = server.url("/v2/tlskey/refresh");
    request.useSystemRoots = true;
    EXPECT_EQ(SendHttp(request).ok(), trusted);
  }
}

// A body read whole is bounded: exactly the bound is read, one byte more (announced or not,
// or a body without end) ends the exchange with an error naming the bound.
TEST(HttpClientTest, BodyReadWholeIsBounded) {
  // A chunk's size is written in hexadecimal: 4000 stands for 0x4000, or 16384 bytes. It takes
  // 4096 such chunks to fill 64 MiB, and the next one crosses the bound.
  const std::string chunk = "4000\r\n" + std::string(0x4000, 'x') + "\r\n";
  struct Case {
    const char* what;
    std::string raw, endlessTail;
    size_t limit;
    const char* error;  // empty: read whole
  } cases[] = {
      {"at the bound", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", "", 10, ""},
      {"one byte over", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n0123456789a", "", 10,
       "the reply is larger than 10 bytes, the most that is read"},
      {"over, without length", "HTTP/1.1 500 Oops\r\nConnection: close\r\n\r\n0123456789a", "", 10,
       "the reply is larger than 10 bytes, the most that is read"},
      {"endless, the real bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunk, kReplyLimit,
       "the reply is larger than 64 MiB, the most that is read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TlsTestServer server(pki().server, c.raw, TlsTestServerOptions{pki().ca.certPem(), 0, c.endlessTail, false});
    HttpRequest request = serviceRequest(server);
    // Without an announced length the excess shows only by counting what arrives, and an error
    // status such as 500 is bounded in the same way.
    request.bodyLimit = c.limit;
    Result<HttpResponse> r = SendHttp(request);
    if (*c.error == '\0') {
      ASSERT_TRUE(r.ok()) << r.error->message;
      EXPECT_EQ(r.value.body, "0123456789");
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error->message, "GET " + request.url + ": " + c.error);
    }
  }
}

// A stream is asked once, with the final status, and then gets the whole body in order and
// unbounded; a status it does not want is read whole as usual.
TEST(HttpClientTest, StreamedBodyGoesToTheWriterAsItArrives) {
  const std::string body(100000, 'x');
  const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
  for (int code : {200, 404}) {
    SCOPED_TRACE(code);
    TlsTestServer server(pki().server,
                         interim + "HTTP/1.1 " + std::to_string(code) +
                             " Whatever\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
                         pki().ca.certPem());
    std::vector<int> asked;
    std::string written;
    HttpRequest request = serviceRequest(server);
    // The bound equals the body's size, so the 404 reply, which is collected whole, just fits.
    request.bodyLimit = body.size();
    request.stream.wants = [&](int status) {
      asked.push_back(status);
      return status == 200;
    };
    request.stream.write = [&](std::string_view piece) {
      written.append(piece);
      return true;
    };
    Result<HttpResponse> r = SendHttp(request);
    ASSERT_TRUE(r.ok()) << r.error->message;
    // A single entry shows that the interim 100 reply was not offered to the stream.
    EXPECT_EQ(asked, std::vector<int>{code});
    EXPECT_EQ(written, code == 200 ? body : "");
    // The body ends up in exactly one place: with the writer if the status was wanted, otherwise
    // in the response.
    EXPECT_EQ(r.value.body, code == 200 ? "" : body);
  }
}

TEST(HttpClientTest, WriterThatRefusesEndsAnEndlessStream) {
  TlsTestServer server(pki().server, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                       TlsTestServerOptions{pki().ca.certPem(), 0, "4\r\nlog\n\r\n"});
  HttpRequest request = serviceRequest(server);
  size_t pieces = 0;
  request.stream.wants = [](int) { return true; };
  // True for the first and second piece and false for the third. The final count of 3 shows that
  // the writer is not called again once it has refused.
  request.stream.write = [&](std::string_view) { return ++pieces < 3; };
  Result<HttpResponse> r = SendHttp(request);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->message, "GET " + request.url + ": the reply could not be written out");
  EXPECT_EQ(pieces, 3u);
}

TEST(HttpClientTest, CanonicalHeaderNames) {
  // The first letter and each letter after a hyphen become upper case and the others lower case.
  // Neighbouring hyphens are kept as they are, as in "a--b".
  const std::pair<const char*, const char*> cases[] = {
      {"x-auth-token", "X-Auth-Token"}, {"CONTENT-TYPE", "Content-Type"}, {"accept", "Accept"}, {"a--b", "A--B"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(CanonicalHeaderName(in), out);
}

}  // namespace
}  // namespace qc
