// The service address derived from the Target, or given to init: only an address whose host is
// a host name or IP address becomes a URL, a directory name or the Docker host, and the token
// and the client certificate never travel over plain HTTP. A refused address sends and writes
// nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "docker_recorder.h"
#include "fault_support.h"
#include "harness.h"
#include "plugin_texts.h"
#include "shell_texts.h"
#include "test_pki.h"
#include "tls_test_server.h"

namespace e2e {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Json = nlohmann::json;

std::string notOverHttp(const std::string& url) {
  return "FAILED\nThe request to \"" + url +
         "\" was not sent: the access token and the client certificate are sent over https only.\n";
}

// With a certificate set in place, a Target of plain HTTP: listeners on the ports the requests
// would go to see no connection at all.
TEST(TargetTest, PlainHttpCarriesNeitherTokenNorCertificate) {
  World w;
  auto sim = std::make_unique<Sim>(w);
  ASSERT_EQ(sim->init().status, 0);
  const std::string caFile = sim->caFile();
  sim.reset();
  w.loginCf("http://127.0.0.1");
  qc::testing::TestCa ca;
  const qc::testing::KeyAndCert cert = ca.issue("listener", {"IP:127.0.0.1"});
  std::vector<std::unique_ptr<qc::testing::TlsTestServer>> listeners;
  for (int port : {80, 443, 8443})
    listeners.push_back(std::make_unique<qc::testing::TlsTestServer>(
        cert, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", qc::testing::TlsTestServerOptions{"", port, ""}));
  struct Case {
    Args args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"init"}, kRetrieving + notOverHttp("http://127.0.0.1/v2/tlskey/refresh")},
      {{"init", "--host", "http://127.0.0.1:443"}, kRetrieving + notOverHttp("http://127.0.0.1:443/v2/tlskey/refresh")},
      {{"volume", "list"}, notOverHttp("http://127.0.0.1:8443/v3/volumes/json")},
      {{"logs", "web-1"}, notOverHttp("http://127.0.0.1:8443/v3/containers/web-1/logs")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    RunResult r = w.run(c.args, {{"SSL_CERT_FILE", caFile}});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 1);
  }
  // What info prints before its first request stays.
  RunResult info = w.run({"info"});
  EXPECT_THAT(info.out, HasSubstr("Vanto host/url"));
  EXPECT_THAT(info.out, EndsWith(notOverHttp("http://127.0.0.1:8443/v3/containers/usage")));
  for (const auto& listener : listeners) EXPECT_EQ(listener->connections(), 0);
}

// A Target whose service address holds a path or a port, and a host flag that is no host with
// an optional port: every command that would use the address ends before it sends, writes or
// runs anything, naming what was given.
TEST(TargetTest, AddressThatIsNoHostIsRefusedBeforeAnythingIsSentOrWritten) {
  World w;
  Sim sim(w);
  w.addCfScript();
  DockerRecorder docker(w);
  // Even a refresh that would hand out a valid set must not be asked for.
  Sim::ClientCerts certs = sim.clientCerts();
  sim.admin("POST", "/admin/faults",
            Json{{"port", "refresh"},
                 {"path", "/v2/tlskey/refresh"},
                 {"status", 201},
                 {"body", Json{{"ca_cert", w.readFile(certs.ca)},
                               {"server_cert", "s"},
                               {"user_cert", w.readFile(certs.cert)},
                               {"user_key", w.readFile(certs.key)},
                               {"reg_host", "registry.example"}}
                              .dump()}}
                .dump());
  const std::string escaped = w.root() + "/ESCAPED";
  const std::string traversal = "https://127.0.0.1/../../../../../../../.." + escaped;
  auto targetRefused = [](const std::string& target) {
    return "FAILED\nThe Target \"" + target + "\" cannot be used: the service address \"" + target +
           "\" derived from it must name a host alone, without a port or a path.\n";
  };
  struct Case {
    std::string target;
    Args args;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {traversal, {"init"}, targetRefused(traversal)},
      {traversal, {"volume", "list"}, targetRefused(traversal)},
      {traversal, {"ps"}, targetRefused(traversal)},
      {"https://127.0.0.1:443", {"init"}, targetRefused("https://127.0.0.1:443")},
      {"https://127.0.0.1:443", {"group", "list"}, targetRefused("https://127.0.0.1:443")},
      {"https://127.0.0.1:443", {"images"}, targetRefused("https://127.0.0.1:443")},
      {"https://127.0.0.1",
       {"init", "--host", "127.0.0.1/../../x"},
       "FAILED\nThe host \"127.0.0.1/../../x\" cannot be used: it must be a host name or IP address, with an "
       "optional port.\n"},
  };
  // The passed `cf -v` check is remembered by the first command: taken here, so that each
  // refused command below is seen to change nothing at all.
  ASSERT_EQ(w.run({"help"}).status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + joined(c.args));
    w.loginCf(c.target);
    const auto before = faults::snapshot(w.root());
    RunResult r = w.run(c.args);
    EXPECT_THAT(r.out, EndsWith(c.refusal));
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(faults::changedFiles(before, faults::snapshot(w.root())), IsEmpty());
  }
  EXPECT_FALSE(w.fileExists(escaped));
  EXPECT_THAT(Json::parse(sim.admin("GET", "/admin/requests")), IsEmpty());
  EXPECT_THAT(docker.calls(), IsEmpty());
}

// A trailing "/" of the Target is no part of the service address: the set, the wrapper, the
// instructions and the requests all use the host alone.
TEST(TargetTest, TrailingSlashOfTheTargetIsDropped) {
  World w;
  Sim sim(w);
  w.loginCf("https://127.0.0.1/");
  RunResult init = sim.init();
  ASSERT_EQ(init.status, 0) << init.out;
  EXPECT_THAT(init.out, HasSubstr(ShellBlock("127.0.0.1:8443", ShownPath(CertDir(w.home(), "127.0.0.1")))));
  EXPECT_THAT(w.readFile(WrapperFile()), HasSubstr(WrapperTail("127.0.0.1:8443")));
  EXPECT_TRUE(w.fileExists(".vyx/certs/127.0.0.1/key.pem"));
  sim.admin("DELETE", "/admin/requests");
  RunResult list = w.run({"volume", "list"});
  EXPECT_EQ(list.status, 0) << list.out;
  Json requests = Json::parse(sim.admin("GET", "/admin/requests"));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].value("port", ""), "api");
  EXPECT_EQ(requests[0].value("target", ""), "/v3/volumes/json");
}

}  // namespace
}  // namespace e2e
