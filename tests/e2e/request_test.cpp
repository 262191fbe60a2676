// The service request through the real binary: the stored key pair and CA decide before
// anything is sent, the server must chain to the stored CA, and environment proxies are
// not used. "ip list" is the request under test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "harness.h"
#include "plugin_texts.h"
#include "test_pki.h"

namespace e2e {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using Json = nlohmann::json;

constexpr const char* kIpList = "https://127.0.0.1:8443/v3/containers/floating-ips?all=true";

// The requests the simulator answered on its API port.
std::vector<Json> apiRequests(Sim& sim) {
  std::vector<Json> out;
  for (const Json& r : Json::parse(sim.admin("GET", "/admin/requests")))
    if (r.value("port", "") == "api") out.push_back(r);
  return out;
}

// An initialised world whose request log starts empty.
struct Initialised {
  World w;
  Sim sim{w};
  std::string dir;
  Initialised() {
    RunResult init = sim.init();
    if (init.status != 0) throw std::runtime_error("init failed: " + init.out);
    dir = w.home() + "/.vyx/certs/127.0.0.1";
    sim.admin("DELETE", "/admin/requests");
  }
};

// A self-signed CA certificate that the simulator's server certificate does not chain to.
std::string foreignCa(World& w) {
  RunResult r = w.runProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                              "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=Foreign CA", "-days", "2",
                              "-keyout", w.root() + "/foreign-key.pem", "-out", w.root() + "/foreign-ca.pem"});
  if (r.status != 0) throw std::runtime_error("openssl failed: " + r.err);
  return w.readFile(w.root() + "/foreign-ca.pem");
}

TEST(RequestTest, SendsTokenAndSpaceWithTheClientCertificateAndKeepsThemOutOfTheTrace) {
  Initialised env;
  RunResult r = env.w.run({"ip", "list"}, {{"HALCYRA_TRACE", "true"}});
  ASSERT_EQ(r.status, 0) << r.out;
  auto requests = apiRequests(env.sim);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].value("target", ""), "/v3/containers/floating-ips?all=true");
  EXPECT_EQ(LoggedHeader(requests[0], "X-Auth-Token"), "test-token");
  EXPECT_EQ(LoggedHeader(requests[0], "X-Auth-Project-Id"), "space-guid");
  EXPECT_THAT(r.err, AllOf(HasSubstr("Cert:  [Load cert in " + ShownPath(env.dir) + "]"),
                           HasSubstr("Url [" + std::string(kIpList)), HasSubstr("Response Status [200 OK]"),
                           HasSubstr("X-Auth-Token:[[PRIVATE DATA HIDDEN]]"), Not(HasSubstr("test-token"))));
}

TEST(RequestTest, UnusableStoredSetFailsBeforeAnythingIsSent) {
  Initialised env;
  World& w = env.w;
  const std::string pairFailure = "FAILED\nError on loading client key pair.\n";
  const std::string otherKey = w.readFile(env.sim.clientCerts().key);  // a key of another certificate
  const std::string goodKey = w.readFile(env.dir + "/key.pem"), goodCa = w.readFile(env.dir + "/ca.pem");
  struct Case {
    const char* name;
    const char* file;
    std::string content;  // "<none>": removed
    std::string expected;
  } cases[] = {
      {"key missing", "/key.pem", "<none>", pairFailure},
      {"key of another certificate", "/key.pem", otherKey, pairFailure},
      {"certificate not PEM", "/cert.pem", "not a certificate", pairFailure},
      {"CA missing", "/ca.pem", "<none>",
       "FAILED\nError on loading the service's CA certificate: open " + ShownPath(env.dir + "/ca.pem") +
           ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = env.dir + c.file, saved = w.readFile(path);
    if (c.content == "<none>") std::filesystem::remove(path);
    else w.writeFile(path, c.content);
    RunResult r = w.run({"ip", "list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.expected);
    w.writeFile(path, saved);
  }
  EXPECT_THAT(apiRequests(env.sim), IsEmpty());
  EXPECT_EQ(w.readFile(env.dir + "/key.pem"), goodKey);
  EXPECT_EQ(w.readFile(env.dir + "/ca.pem"), goodCa);
}

// A stored client certificate that has expired or is not valid yet ends every command that
// would send with it, before anything is sent, naming the date and init; init replaces it.
TEST(RequestTest, CertificateOutsideItsDatesSendsNothingUntilInit) {
  Initialised env;
  World& w = env.w;
  const qc::testing::TestCa ca;
  const std::string nextStep = "\"halcyra qc init\" to fetch new client certificates.\n";
  struct Case {
    const char* what;
    qc::testing::KeyAndCert pair;
    std::string out;
  } cases[] = {
      {"expired", ca.issueValid("client", 1614834367, 1651820889),  // 2021-03-04 05:06:07 to 2022-05-06 07:08:09
       "FAILED\nThe client certificate expired on 2022-05-06 07:08:09 UTC. Run " + nextStep},
      {"not yet valid", ca.issueValid("client", 4071006245, 4102444800),  // from 2099-01-02 03:04:05
       "FAILED\nThe client certificate is valid only from 2099-01-02 03:04:05 UTC on: check the date and time of "
       "this computer, or run " +
           nextStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.writeFile(env.dir + "/cert.pem", c.pair.certPem);
    w.writeFile(env.dir + "/key.pem", c.pair.keyPem);
    for (const Args& args : {Args{"ip", "list"}, Args{"volume", "list"}, Args{"info"}}) {
      SCOPED_TRACE(joined(args));
      RunResult r = w.run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_THAT(r.out, EndsWith(c.out));
    }
    EXPECT_THAT(apiRequests(env.sim), IsEmpty());

    // init fetches a new set without holding the stored one's dates against it.
    RunResult init = w.run({"init"});
    EXPECT_EQ(init.status, 0) << init.out;
    RunResult list = w.run({"ip", "list"});
    EXPECT_EQ(list.status, 0) << list.out;
    env.sim.admin("DELETE", "/admin/requests");
  }
}

TEST(RequestTest, ServerNotChainingToTheStoredCaIsRefused) {
  Initialised env;
  env.w.writeFile(env.dir + "/ca.pem", foreignCa(env.w));
  RunResult r = env.w.run({"ip", "list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, StartsWith("FAILED\nGET " + std::string(kIpList) + ": "));
  EXPECT_THAT(apiRequests(env.sim), IsEmpty());
}

TEST(RequestTest, EnvironmentProxyIsIgnored) {
  Initialised env;
  RunResult r = env.w.run({"ip", "list"}, {{"https_proxy", "http://127.0.0.1:9"},
                                           {"HTTPS_PROXY", "http://127.0.0.1:9"},
                                           {"ALL_PROXY", "http://127.0.0.1:9"}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(apiRequests(env.sim).size(), 1u);
}

// A header value holding CR, LF or another control character would end its header line and
// start another: the request is refused, on either port, before anything is sent.
TEST(RequestTest, ControlCharactersInHeaderValuesSendNothing) {
  Initialised env;
  World& w = env.w;
  const std::string refused = "\" was not sent: the value of its header ";
  struct Case {
    const char* what;
    std::string token, space;
    Args args;
    std::string out;
  } cases[] = {
      {"space",
       "bearer test-token",
       "space-guid\r\nX-Injected: via-space",
       {"volume", "list"},
       "FAILED\nThe request to \"https://127.0.0.1:8443/v3/volumes/json" + refused +
           "\"X-Auth-Project-Id\" holds a control character.\n"},
      {"token",
       "bearer test-token\r\nX-Injected: via-token",
       "space-guid",
       {"volume", "list"},
       "FAILED\nThe request to \"https://127.0.0.1:8443/v3/volumes/json" + refused +
           "\"X-Auth-Token\" holds a control character.\n"},
      {"space, refresh",
       "bearer test-token",
       "space-guid\nX-Injected: via-space",
       {"init"},
       "Client certificates are being retrieved from Qel Containers...\nFAILED\nThe request to "
       "\"https://127.0.0.1/v2/tlskey/refresh" +
           refused + "\"X-Auth-Project-Id\" holds a control character.\n"},
      {"token, refresh",
       "bearer test-token\x7f",
       "space-guid",
       {"init"},
       "Client certificates are being retrieved from Qel Containers...\nFAILED\nThe request to "
       "\"https://127.0.0.1/v2/tlskey/refresh" +
           refused + "\"X-Auth-Token\" holds a control character.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.loginCf("https://127.0.0.1", c.token, "org-guid", "org", c.space);
    RunResult r = w.run(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_THAT(Json::parse(env.sim.admin("GET", "/admin/requests")), IsEmpty());
}

// A name that a path would read as no segment, the same level or the level above would
// address another resource (DELETE /v3/ for "volume rm .."): refused before anything is sent.
TEST(RequestTest, NamesThatAreNoPathSegmentSendNothing) {
  Initialised env;
  const Args cases[] = {
      {"group", "rm", "."},
      {"group", "inspect", ".."},
      {"group", "update", "--min", "1", "."},
      {"volume", "rm", ".."},
      {"volume", "inspect", "."},
      {"ip", "bind", "..", "1.2.3.4"},
      {"ip", "unbind", "1.2.3.4", "."},
      {"ip", "release", ".."},
      {"logs", ""},
      {"namespace", "set", ".."},
      {"route", "map", "-n", "www", "-d", "example.com", ".."},
  };
  for (const Args& args : cases) {
    SCOPED_TRACE(joined(args));
    RunResult r = env.w.run(args);
    EXPECT_THAT(r.out,
                ::testing::EndsWith("FAILED\nThe name \"" + std::string(args.back() == "1.2.3.4" ? ".." : args.back()) +
                                    "\" cannot be used: a name must not be empty, \".\" or \"..\".\n"));
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_THAT(apiRequests(env.sim), IsEmpty());
}

}  // namespace
}  // namespace e2e
