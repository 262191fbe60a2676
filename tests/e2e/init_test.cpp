// halcyra qc init through the real binary against qc-sim: the whole output, the stored files,
// the Docker CLI calls, and every way the refresh can be refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "docker_recorder.h"
#include "harness.h"
#include "plugin_texts.h"
#include "shell_texts.h"

namespace e2e {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using Json = nlohmann::json;

std::string instructions(const std::string& certDir) {
  return std::string(
             "\nYou can choose from two ways to use the Docker CLI with Qel Containers:\n"
             "\nOption 1: This option allows you to use \"halcyra qc\" for managing containers on Qel Containers while "
             "still using the Docker CLI directly to manage your local Docker host.\n\tUse this Cloud Foundry Qel "
             "Containers plug-in without affecting the local Docker environment:\n"
             "\n\tExample Usage:\n\thalcyra qc ps\n\thalcyra qc images\n"
             "\nOption 2: Use the Docker CLI directly. In this shell, override the local Docker environment to connect "
             "to Qel Containers by setting these variables. Copy and paste the following commands:\n\tNote: Only Docker "
             "commands followed by (Docker) are supported with this option.\n") +
         ShellBlock("127.0.0.1:8443", certDir) + "\n\tExample Usage:\n\tdocker ps\n\tdocker images\n\n";
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

std::string settingsPath(const World& w) { return w.home() + "/" + kSettingsFile; }

std::string storedRegHost(const World& w) {
  if (!w.fileExists(settingsPath(w))) return "<no settings>";
  return Json::parse(w.readFile(settingsPath(w))).value("reg_host", "<none>");
}

// The requests the simulator answered on its refresh port.
std::vector<Json> refreshRequests(Sim& sim) {
  std::vector<Json> out;
  for (const Json& r : Json::parse(sim.admin("GET", "/admin/requests")))
    if (r.value("port", "") == "refresh") out.push_back(r);
  return out;
}

// Makes the refresh answer `status` with `body` once.
void refreshAnswers(Sim& sim, int status, const std::string& body) {
  sim.admin("POST", "/admin/faults",
            Json{{"port", "refresh"},
                 {"method", "PUT"},
                 {"path", "/v2/tlskey/refresh"},
                 {"status", status},
                 {"body", body},
                 {"count", 1}}
                .dump());
}

// A certificate reply that the simulator's API accepts, with texts known to the test.
Json knownReply(Sim& sim, World& w) {
  Sim::ClientCerts certs = sim.clientCerts();
  return Json{{"ca_cert", w.readFile(certs.ca)},     {"server_cert", "server certificate text, no final newline"},
              {"user_cert", w.readFile(certs.cert)}, {"user_key", w.readFile(certs.key)},
              {"reg_host", "registry.test.example"}, {"extra", "ignored"}};
}

TEST(InitTest, StoresCertificatesWrapperAndSettingsAndLogsDockerIn) {
  World w;
  Sim sim(w);
  w.addCfScript();
  w.loginCf();
  DockerRecorder docker(w);
  sim.admin("POST", "/admin/spaces/space-guid", R"({"namespace": "team-ns"})");
  const Json reply = knownReply(sim, w);
  refreshAnswers(sim, 201, reply.dump());

  RunResult r = w.run({"init"}, {{"HALCYRA_TRACE", "true"}});
  const std::string stored = CertDir(w.home(), "127.0.0.1"), dir = ShownPath(stored);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, std::string(kRetrieving) + "Client certificates are being stored in " + dir +
                       "...\nOK\nClient certificates were retrieved.\n\nChecking local Docker configuration...\nOK\n"
                       "\nAuthenticating with registry at host name registry.test.example\nOK\n"
                       "Your container was authenticated with the Qel Containers registry.\n"
                       "Your private Halcyra repository is URL: registry.test.example/team-ns\n" +
                       instructions(dir));

  // The set, byte for byte, with the key readable by its owner only.
  const std::pair<const char*, const char*> files[] = {
      {"/ca.pem", "ca_cert"}, {"/server.pem", "server_cert"}, {"/cert.pem", "user_cert"}, {"/key.pem", "user_key"}};
  for (const auto& [file, member] : files)
    EXPECT_EQ(w.readFile(stored + file), reply[member].get<std::string>()) << file;
  if (!WindowsBuild()) {  // Windows keeps access lists instead
    EXPECT_EQ(modeOf(stored + "/key.pem"), 0600u);
    EXPECT_EQ(modeOf(w.home() + "/" + WrapperFile()), 0755u);
  }

  EXPECT_EQ(w.readFile(WrapperFile()), WrapperText("docker --tlsverify --tlscacert=" + dir + "/ca.pem --tlscert=" +
                                                   dir + "/cert.pem --tlskey=" + dir + "/key.pem -H=127.0.0.1:8443"));

  const Json settings = Json::parse(w.readFile(settingsPath(w)));
  EXPECT_EQ(settings, (Json{{"docker_path", "docker"},
                            {"os_tenant", ""},
                            {"cf_path", "cf"},
                            {"os_user", ""},
                            {"api_key", ""},
                            {"reg_host", "registry.test.example"},
                            {"prog_name", "vyx"}}));

  // The password reaches the Docker CLI on its standard input only.
  EXPECT_THAT(docker.calls(),
              ElementsAre(ElementsAre("info"),
                          ElementsAre("login", "-u", "bearer", "--password-stdin", "registry.test.example"),
                          ElementsAre("--tlsverify", "--tlscacert", dir + "/ca.pem", "--tlscert", dir + "/cert.pem",
                                      "--tlskey", dir + "/key.pem", "-H", "127.0.0.1:8443")));
  EXPECT_EQ(docker.input(), "test-token|org-guid");

  auto refreshes = refreshRequests(sim);
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(LoggedHeader(refreshes[0], "X-Auth-Token"), "test-token");
  EXPECT_EQ(LoggedHeader(refreshes[0], "X-Auth-Project-Id"), "space-guid");

  // The trace shows the exchange but neither the token nor the private key.
  EXPECT_THAT(r.err, AllOf(HasSubstr("Response Body ["), HasSubstr("[PRIVATE DATA HIDDEN]"),
                           Not(HasSubstr("test-token")), Not(HasSubstr("PRIVATE KEY"))));
}

TEST(InitTest, RefusalsEndInitBeforeAnythingIsStored) {
  World w;
  Sim sim(w);
  w.addCfScript();
  w.loginCf();
  DockerRecorder docker(w);
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::map<std::string, std::string> env;
    std::string expected;  // standard output
  };
  Json missingKey = knownReply(sim, w);
  missingKey.erase("user_key");
  const std::vector<Case> cases = {
      {"no namespace",
       401,
       R"({"code":"AUTH_WITH_NO_NAMESPACE"})",
       {},
       std::string(kRetrieving) +
           "FAILED\nThe namespace must be set. Run \"halcyra qc namespace set NAMESPACE\" to set the namespace.\n\n"},
      {"login expired",
       401,
       "token expired %d",
       {},
       std::string(kRetrieving) +
           "FAILED\nYour login state might have expired. Use \"halcyra login\" to login again.\n\ntoken expired %d\n\n"},
      {"server error",
       500,
       "boom",
       {},
       std::string(kRetrieving) +
           "FAILED\nThe attempt to retrieve client certificates failed.\nUse \"halcyra login\" to log in again, or "
           "try again later.\n\nboom\n\n"},
      {"reply without key",
       201,
       missingKey.dump(),
       {},
       std::string(kRetrieving) + "FAILED\nThe attempt to get certificates failed. Try again later.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(w.home() + "/.vyx");
    refreshAnswers(sim, c.status, c.body);
    RunResult r = w.run({"init"}, c.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.expected);
    EXPECT_FALSE(w.fileExists(".vyx"));
    EXPECT_EQ(storedRegHost(w), "registry.127.0.0.1");  // the provisional value
  }
  EXPECT_THAT(docker.calls(), IsEmpty());
}

// Unlike the service requests, the refresh goes through the environment's proxy.
TEST(InitTest, RefreshFollowsTheEnvironmentProxy) {
  World w;
  Sim sim(w);
  w.addCfScript();
  w.loginCf();
  RunResult r = w.run({"init"}, {{"https_proxy", "http://127.0.0.1:9"}, {"HTTPS_PROXY", "http://127.0.0.1:9"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, StartsWith(std::string(kRetrieving) + "FAILED\nPUT https://127.0.0.1/v2/tlskey/refresh: "));
  EXPECT_THAT(refreshRequests(sim), IsEmpty());
}

TEST(InitTest, RegistryLoginRefusedKeepsTheProvisionalRegistryHost) {
  World w;
  Sim sim(w);
  w.addCfScript();
  w.loginCf();
  DockerRecorder docker(w, {{"login", 1}});
  RunResult r = w.run({"init"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, EndsWith("Checking local Docker configuration...\nOK\n"
                              "\nAuthenticating with registry at host name registry.sim.local\n"
                              "FAILED\nThe attempt to authenticate with the Qel Containers registry at host name "
                              "registry.sim.local failed.\n**** exit status 1\n****docker says login\n"
                              "docker complains login\n\n\nThe Docker local daemon might not be running. You can "
                              "still run Qel Containers on the cloud.\n"));
  EXPECT_EQ(docker.input(), "test-token|org-guid");
  EXPECT_TRUE(w.fileExists(".vyx/certs/127.0.0.1/key.pem"));
  EXPECT_EQ(storedRegHost(w), "registry.127.0.0.1");
}

TEST(InitTest, WithoutDockerTheInstructionsComeBeforeTheFailedCheck) {
  World w;
  Sim sim(w);
  w.addCfScript();
  w.loginCf();
  // Only the world's own scripts are reachable: no Docker CLI at all.
  RunResult r = w.run({"init"}, {{"PATH", w.binDir()}});
  const std::string dir = ShownPath(CertDir(w.home(), "127.0.0.1"));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Checking local Docker configuration...\n"
                               "Your system was authenticated with the Qel Containers API,\nhowever the local Docker "
                               "daemon is not reachable to authenticate it\nwith the Qel Containers registry. You can "
                               "still run Qel Containers\non the cloud but will not be able to push or pull images.\n" +
                               instructions(dir) + "FAILED\n"));
  EXPECT_THAT(r.out, HasSubstr("docker"));  // the lookup error names the program
  EXPECT_EQ(storedRegHost(w), "registry.sim.local");
  EXPECT_TRUE(w.fileExists(WrapperFile()));
}

TEST(InitTest, StorageFailuresEndInitWithTheSystemText) {
  E2E_SKIP_ON_WINDOWS_BUILD("file-size limits (ulimit) and permission bits of a POSIX process");
  World w;
  Sim sim(w);
  w.addCfScript();
  w.loginCf();
  DockerRecorder docker(w);

  // Settings that cannot be created (no file may grow beyond 0 bytes): the store's first save
  // fails, its error ends the command, and nothing is asked of the service.
  RunResult settings = w.runProgram({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" init", PosixPlugin()});
  EXPECT_EQ(settings.status, 1);
  EXPECT_THAT(settings.out, EndsWith("config.json: File too large\n"));
  EXPECT_THAT(refreshRequests(sim), IsEmpty());
  EXPECT_FALSE(w.fileExists(settingsPath(w)));

  // A certificate directory that cannot be made.
  w.writeFile(".vyx/certs", "a file where a directory belongs");
  RunResult certs = w.run({"init"});
  EXPECT_EQ(certs.status, 1);
  EXPECT_THAT(certs.out,
              EndsWith("Client certificates are being stored in " + w.home() +
                       "/.vyx/certs/127.0.0.1...\nFAILED\nmkdir " + w.home() + "/.vyx/certs: Not a directory\n"));
  EXPECT_THAT(docker.calls(), IsEmpty());
}

// A service address naming a port: the set is kept under host:port, and the refresh, Docker,
// the instructions and init's own namespace request all follow it.
TEST(InitTest, HostFlagWithAPortIsUsedThroughout) {
  World w;
  Sim sim(w);
  w.addCfScript();
  w.loginCf();
  DockerRecorder docker(w);
  RunResult r = w.run({"init", "--host", "127.0.0.1:443"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string stored = CertDir(w.home(), "127.0.0.1:443"), dir = ShownPath(stored);
  EXPECT_TRUE(w.fileExists(stored + "/key.pem"));
  EXPECT_FALSE(w.fileExists(".vyx/certs/127.0.0.1"));
  EXPECT_THAT(r.out, HasSubstr(ShellBlock("127.0.0.1:443", dir)));
  EXPECT_THAT(w.readFile(WrapperFile()), HasSubstr(WrapperTail("127.0.0.1:443")));
  EXPECT_THAT(docker.calls().back(),
              ElementsAre("--tlsverify", "--tlscacert", dir + "/ca.pem", "--tlscert", dir + "/cert.pem", "--tlskey",
                          dir + "/key.pem", "-H", "127.0.0.1:443"));
  std::vector<std::string> paths;
  for (const Json& request : refreshRequests(sim)) paths.push_back(request.value("path", ""));
  EXPECT_THAT(paths, ElementsAre("/v2/tlskey/refresh", "/v3/registry/namespaces"));
}

TEST(InitTest, HomeWithBlanksAndQuotesGivesAWorkingWrapper) {
  World w;
  Sim sim(w);
  w.addCfScript();
  w.loginCf();
  const std::string home = w.root() + "/it's my home";
  std::filesystem::create_directories(home);
  std::filesystem::copy(w.home() + "/.cf", home + "/.cf", std::filesystem::copy_options::recursive);
  DockerRecorder docker(w);
  const std::map<std::string, std::string> homeEnv =
      WindowsBuild() ? std::map<std::string, std::string>{{"HOMEPATH", WindowsPath(home).substr(2)}}
                     : std::map<std::string, std::string>{{"HOME", home}};
  RunResult r = w.run({"init"}, homeEnv);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string dir = ShownPath(CertDir(home, "127.0.0.1"));
  // The POSIX shell gets the directory as one quoted word; the command prompt's "set" takes the
  // rest of its line.
  const std::string shownDir = WindowsBuild() ? dir : "'" + w.root() + "/it'\\''s my home/.vyx/certs/127.0.0.1'";
  EXPECT_THAT(r.out, HasSubstr(ShellBlock("127.0.0.1:8443", shownDir)));

  RunResult wrapped = RunWrapper(w, home + "/" + WrapperFile(), {"ps", "-a"});
  EXPECT_EQ(wrapped.status, 0) << wrapped.out << wrapped.err;
  EXPECT_THAT(docker.calls().back(),
              ElementsAre("--tlsverify", "--tlscacert=" + dir + "/ca.pem", "--tlscert=" + dir + "/cert.pem",
                          "--tlskey=" + dir + "/key.pem", "-H=127.0.0.1:8443", "ps", "-a"));
}

// Whatever the file-creation mask, what init writes is its owner's alone to change: the
// directories 0700, the key 0600, the other certificate files 0644, the wrapper 0755. A Docker
// home that an earlier run left open to others is closed.
TEST(InitTest, FilesAreTheOwnersWhateverTheMask) {
  E2E_SKIP_ON_WINDOWS_BUILD("POSIX permission bits and the creation mask");
  World w;
  Sim sim(w);
  w.addCfScript();
  w.loginCf();
  w.addDockerScript();
  const std::string vyx = w.home() + "/.vyx", dir = vyx + "/certs/127.0.0.1";
  for (const char* mask : {"000", "022", "077"}) {
    SCOPED_TRACE(std::string("umask ") + mask);
    std::filesystem::remove_all(vyx);
    std::filesystem::create_directories(vyx + "/certs");
    for (const std::string& open : {vyx, vyx + "/certs"}) ::chmod(open.c_str(), 0777);
    RunResult r = w.runProgram({"/bin/sh", "-c", std::string("umask ") + mask + "; exec \"$0\" init", PosixPlugin()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::pair<std::string, mode_t> modes[] = {{vyx, 0700},
                                                    {vyx + "/certs", 0700},
                                                    {dir, 0700},
                                                    {dir + "/ca.pem", 0644},
                                                    {dir + "/server.pem", 0644},
                                                    {dir + "/cert.pem", 0644},
                                                    {dir + "/key.pem", 0600},
                                                    {vyx + "/qel-containers.sh", 0755}};
    for (const auto& [path, mode] : modes) EXPECT_EQ(modeOf(path), mode) << path;
    // Nothing the plug-in wrote, settings included, may be changed by group or others.
    for (const std::string& top : {vyx, w.home() + "/.halcyra"}) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        if (entry.is_symlink()) continue;  // a link's own bits mean nothing; its target is checked
        EXPECT_EQ(modeOf(entry.path().string()) & 022, 0u) << entry.path();
      }
    }
  }
}

// A refresh reply whose set would not work never replaces the stored one: init says what is
// wrong before it stores anything, ends with status 1, and the commands go on with the set
// stored before.
TEST(InitTest, UnusableCertificateSetKeepsTheStoredOne) {
  World w;
  Sim sim(w, {"--namespace", "team"});
  ASSERT_EQ(sim.init().status, 0);
  const Json issued = Json::parse(sim.admin("POST", "/admin/client-cert"));
  const Json other = Json::parse(sim.admin("POST", "/admin/client-cert"));
  const std::string dir = w.home() + "/.vyx/certs/127.0.0.1";
  struct Case {
    const char* member;
    std::string value;
    std::string problem;
  } cases[] = {
      {"user_key", other["user_key"].get<std::string>(),
       "the private key (user_key) does not belong to the client certificate (user_cert)"},
      {"user_cert", "not a certificate", "the client certificate (user_cert) is not a PEM certificate"},
      {"user_key", "-----BEGIN PRIVATE KEY-----\nbm90IGEga2V5\n-----END PRIVATE KEY-----\n",
       "the private key (user_key) is not an unencrypted PEM private key"},
      {"ca_cert", "not a certificate", "the CA certificate (ca_cert) is not a PEM certificate"},
      {"ca_cert", other["user_cert"].get<std::string>(),
       "the client certificate (user_cert) is not signed by the CA certificate (ca_cert): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const std::string certBefore = w.readFile(dir + "/cert.pem"), keyBefore = w.readFile(dir + "/key.pem");
    Json reply = issued;
    reply[c.member] = c.value;
    refreshAnswers(sim, 201, reply.dump());
    RunResult r = w.run({"init"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, StartsWith(std::string(kRetrieving) +
                                  "FAILED\nThe client certificates received cannot be used: " + c.problem));
    EXPECT_THAT(r.out, Not(HasSubstr("stored in")));
    EXPECT_EQ(w.readFile(dir + "/cert.pem"), certBefore);
    EXPECT_EQ(w.readFile(dir + "/key.pem"), keyBefore);
    RunResult next = w.run({"namespace", "get"});
    EXPECT_EQ(next.status, 0) << next.out;
  }
}

// A failed init keeps the registry host that the last good one stored; the commands that name
// images go on using it.
TEST(InitTest, FailedRefreshKeepsTheStoredRegistryHost) {
  World w;
  Sim sim(w, {"--reg-host", "real-registry.example"});
  ASSERT_EQ(sim.init().status, 0);
  ASSERT_EQ(storedRegHost(w), "real-registry.example");
  refreshAnswers(sim, 500, "down");
  RunResult failed = w.run({"init"});
  EXPECT_EQ(failed.status, 1) << failed.out;
  EXPECT_EQ(storedRegHost(w), "real-registry.example");

  sim.admin("DELETE", "/admin/requests");
  ASSERT_EQ(w.run({"group", "create", "--name", "web", "ubuntu"}).status, 0);
  std::string body;
  for (const Json& request : Json::parse(sim.admin("GET", "/admin/requests")))
    if (request.value("path", "") == "/v3/containers/groups") body = request.value("body", "");
  EXPECT_THAT(body, HasSubstr("\"Image\":\"real-registry.example/ubuntu\""));
}

}  // namespace
}  // namespace e2e
