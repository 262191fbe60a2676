// The simulator itself, driven through curl, openssl and the Docker CLI, and the harness that
// the other integration tests stand on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "harness.h"

namespace e2e {
namespace {

using nlohmann::json;

struct Http {
  int code = 0;       // HTTP status, 0 when no answer
  int curlExit = -1;  // curl's exit status (18 partial body, 35/56 TLS or receive failure, 52 empty reply)
  std::string body;
};

// One request with the real curl. `certs` null: no client certificate is presented.
Http curl(World& w, const std::string& method, const std::string& url, const Sim::ClientCerts* certs,
          const std::vector<std::string>& headers = {}, const std::string& body = "", const std::string& ca = "") {
  // The body goes to standard output, and -w puts a newline and the status code after it, which
  // the parsing below relies on. The full path keeps a script on the world's PATH from taking
  // curl's place.
  std::vector<std::string> argv{"/usr/bin/curl",  "-s",        "-X", method, "-o", "-", "-w",
                                "\n%{http_code}", "--noproxy", "*"};
  // An explicit `ca` wins over the one in `certs`. A call without client certificates has to pass
  // `ca` itself, or curl gets an empty file name.
  argv.insert(argv.end(), {"--cacert", ca.empty() && certs ? certs->ca : ca});
  if (certs) argv.insert(argv.end(), {"--cert", certs->cert, "--key", certs->key});
  for (const auto& h : headers) argv.insert(argv.end(), {"-H", h});
  // --data-binary sends the text unchanged, newlines included, but a body that starts with "@"
  // names a file whose content is sent instead. The build case at the end of these tests uses
  // that.
  if (!body.empty()) argv.insert(argv.end(), {"-H", "Content-Type: application/json", "--data-binary", body});
  argv.push_back(url);
  RunResult r = w.runProgram(argv);
  Http out;
  out.curlExit = r.status;
  // The last newline is the one -w wrote, whatever the body holds: "a\n\n200" gives the body "a\n"
  // and the code 200.
  auto nl = r.out.rfind('\n');
  if (nl == std::string::npos) return out;
  // curl writes 000 when no HTTP answer came, so `code` is 0 and curlExit tells the failures
  // apart.
  out.code = std::atoi(r.out.c_str() + nl + 1);
  out.body = r.out.substr(0, nl);
  return out;
}

// The simulator's default ports: 8443 for the API and, as the refresh URL names none, HTTPS's 443.
// Tests that use these constants must leave both options at their defaults.
const std::string kApi = "https://127.0.0.1:8443";
const std::string kRefresh = "https://127.0.0.1/v2/tlskey/refresh";
// A simulator started without --token takes this token. The space is the one that tests seed
// through /admin/spaces/space-guid, so requests with these headers see the seeded state.
const std::vector<std::string> kAuth = {"X-Auth-Token: test-token", "X-Auth-Project-Id: space-guid"};

// Creates the group "g" of one instance, "g-1", whose logs a test seeds; the answer's status.
int createGroupG(World& w, const Sim::ClientCerts& certs) {
  return curl(w, "POST", kApi + "/v3/containers/groups", &certs, {},
              R"({"Name":"g","Image":"ubuntu","Memory":64,"NumberInstances":{"Desired":"1"}})")
      .code;
}

// GoogleTest builds a new fixture for each test, so no test sees another's world. A Sim is a local
// variable of the test body and therefore ends before the world it was given.
class SimTest : public ::testing::Test {
 protected:
  World world;
};

// ---- harness ----

TEST_F(SimTest, RunCapturesStreamsStatusAndInputWithTheWorldsEnvironment) {
  ::setenv("HALCYRA_TRACE", "true", 1);  // the world's runs must not inherit it
  // cat copies the input to standard output while the variables go to standard error, so one run
  // checks both streams, the input and the exit status. The form ${NAME-word} gives the word only
  // for a variable that is not set at all; an empty one would show as empty.
  RunResult r = world.runProgram({"/bin/sh", "-c", "cat; echo \"$HOME|$TZ|${HALCYRA_TRACE-unset}|$EXTRA\" >&2; exit 3"},
                                 {{"EXTRA", "x"}}, "fed input");
  ::unsetenv("HALCYRA_TRACE");
  EXPECT_EQ(r.out, "fed input");
  EXPECT_EQ(r.err, world.home() + "|UTC|unset|x\n");
  EXPECT_EQ(r.status, 3);

  // World::unsetEnv as a value takes the variable out of the environment instead of setting it to
  // some text, which is why the shell falls back to "none".
  RunResult unset = world.runProgram({"/bin/sh", "-c", "echo ${HOME-none}"}, {{"HOME", World::unsetEnv}});
  EXPECT_EQ(unset.out, "none\n");
  // 127 is the status a shell gives for a command it cannot find; the harness answers the same way
  // instead of throwing.
  RunResult missing = world.runProgram({"no-such-program-anywhere"});
  EXPECT_EQ(missing.status, 127);
}

// Scripts are found by bare name, and their arguments reach them unchanged. addCfScript then takes
// the place of the "cf" written first, so the second answer to "cf -v" carries the version.
TEST_F(SimTest, ScriptsOnPathShadowSystemProgramsAndCurlStaysLocal) {
  world.addScript("cf", "echo from-script \"$@\"\n");
  RunResult r = world.runProgram({"cf", "-v"});
  EXPECT_EQ(r.out, "from-script -v\n");
  EXPECT_NE(world.runProgram({"curl", "https://example.invalid/"}).status, 0);
  world.addCfScript("6.11.2");
  EXPECT_NE(world.runProgram({"cf", "-v"}).out.find("version 6.11.2"), std::string::npos);
}

// Each value passed to loginCf is different, so two fields that were mixed up would show. The API
// version is not passed in, and the check asks only that it is not empty.
TEST_F(SimTest, LoginCfWritesALoggedInConfiguration) {
  world.loginCf("https://api.example", "bearer abc", "o-1", "myorg", "s-1", "myspace");
  json cfg = json::parse(world.readFile(".cf/config.json"));
  EXPECT_EQ(cfg["ConfigVersion"], 3);
  EXPECT_EQ(cfg["Target"], "https://api.example");
  EXPECT_FALSE(cfg["ApiVersion"].get<std::string>().empty());
  EXPECT_EQ(cfg["AccessToken"], "bearer abc");
  EXPECT_EQ(cfg["OrganizationFields"]["Guid"], "o-1");
  EXPECT_EQ(cfg["OrganizationFields"]["Name"], "myorg");
  EXPECT_EQ(cfg["SpaceFields"]["Guid"], "s-1");
  EXPECT_EQ(cfg["SpaceFields"]["Name"], "myspace");
}

// ---- start, certificates, refresh ----

TEST_F(SimTest, StartsWithItsCaAndReusesTheStoredCertificates) {
  std::string ca, server;
  {
    // The inner scope ends this simulator before the next one starts, since both listen on the
    // same ports. Its certificates are kept as text to compare afterwards.
    Sim sim(world);
    ca = world.readFile(sim.caFile());
    server = world.readFile(sim.stateDir() + "/server.pem");
    EXPECT_EQ(world.baseEnv()["SSL_CERT_FILE"], ShownPath(sim.caFile()));
    RunResult verify = world.runProgram({"openssl", "verify", "-CAfile", sim.caFile(), sim.stateDir() + "/server.pem"});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
  }
  // A running Sim sets SSL_CERT_FILE in the world's environment, and its end must take the
  // variable out again, or later runs would trust the CA of a simulator that is gone.
  EXPECT_EQ(world.baseEnv().count("SSL_CERT_FILE"), 0u);
  // Newly made certificates would differ in their keys, so equal text means that the stored files
  // were used again.
  Sim again(world);
  EXPECT_EQ(world.readFile(again.caFile()), ca);
  EXPECT_EQ(world.readFile(again.stateDir() + "/server.pem"), server);
}

// A port held by another program ends qc-sim with status 1, naming the port, the reason and
// what to do: the option that moves that port, or qc-sim-shell with a network of its own.
TEST_F(SimTest, ATakenPortSaysWhyAndWhatToDo) {
  // Holds all three default ports for the whole test, so that each second start below meets a
  // taken one.
  Sim sim(world);
  struct Case {
    std::vector<std::string> ports;
    std::string taken, option;
  };
  // Each case moves the ports that the cases before it found taken, so the next one is reached:
  // with the API on 18443 the refresh port 443 fails, and with that on 10443 too, the admin port
  // 8444 does.
  const std::vector<Case> cases = {
      {{}, "127.0.0.1:8443", "--api-port"},
      {{"--api-port", "18443"}, "127.0.0.1:443", "--refresh-port"},
      {{"--api-port", "18443", "--refresh-port", "10443"}, "127.0.0.1:8444", "--admin-port"},
  };
  for (const Case& c : cases) {
    // A state directory of its own keeps the second start away from the files of the running
    // simulator, so that the port is the only thing they contend for.
    std::vector<std::string> argv{SimProgram(), "--state-dir", world.root() + "/other-state"};
    argv.insert(argv.end(), c.ports.begin(), c.ports.end());
    RunResult second = world.runProgram(argv);
    EXPECT_EQ(second.status, 1) << c.taken;
    EXPECT_NE(second.err.find("qc-sim: cannot listen on " + c.taken + ": Address already in use."), std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("choose another port with " + c.option + "."), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("run qc-sim-shell"), std::string::npos) << second.err;
    // A start that fails on any of its ports must not have announced itself as ready.
    EXPECT_EQ(second.out.find("ready"), std::string::npos) << second.out;
  }
}

// Run as a normal user where port 443 needs privileges, qc-sim says so and points to
// qc-sim-shell, root and the port's option.
TEST_F(SimTest, APrivilegedPortSaysWhyAndWhatToDo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start qc-sim as another user";
  // Ports below this kernel setting need privileges. With the usual 1024 the test runs; with 0, as
  // containers often have it, a normal user may take 443 and there is no refusal to see.
  if (std::atoi(world.readFile("/proc/sys/net/ipv4/ip_unprivileged_port_start").c_str()) <= 443)
    GTEST_SKIP() << "port 443 is open to normal users here";
  // mkdtemp replaces the X characters in the string's own buffer, so stateDir names the new
  // directory afterwards.
  std::string stateDir = "/tmp/qc-sim-nobody.XXXXXX";
  ASSERT_NE(::mkdtemp(stateDir.data()), nullptr);
  // mkdtemp opens the directory to its owner alone, here root. The simulator runs as user 65534
  // and has to create "state" inside it.
  ASSERT_EQ(::chmod(stateDir.c_str(), 0777), 0);
  // The API and admin ports are moved off their defaults, which leaves 443 as the port whose
  // refusal is tested.
  RunResult r = world.runProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", SimProgram(),
                                  "--state-dir", stateDir + "/state", "--api-port", "18443", "--admin-port", "0"});
  std::filesystem::remove_all(stateDir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.err.find("qc-sim: cannot listen on 127.0.0.1:443: Permission denied.\nA normal user may not take port 443 "
                 "here. Run qc-sim-shell"),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("run qc-sim as root, or choose another port with --refresh-port."), std::string::npos) << r.err;
}

// A wrong call is one line naming the problem and the usage line, not the whole help.
TEST_F(SimTest, AWrongOptionIsOneLineAndTheUsageLine) {
  const std::string usage = "Usage: qc-sim [OPTION]...   (qc-sim --help lists the options)\n";
  // Each case pairs the arguments with the exact first line expected. An unknown option is named
  // without its value (--bogus=1 gives --bogus), --api-port as the last word has no value to take,
  // and 70000 is above the highest port, 65535.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-V"}, "qc-sim: unknown option -V\n"},
      {{"--quiet", "--bogus=1"}, "qc-sim: unknown option --bogus\n"},
      {{"--api-port"}, "qc-sim: option --api-port needs PORT\n"},
      {{"--api-port", "70000"}, "qc-sim: invalid value for --api-port: 70000\n"},
  };
  for (const auto& [args, problem] : cases) {
    std::vector<std::string> argv{SimProgram(), "--state-dir", world.root() + "/wrong-state"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = world.runProgram(argv);
    // A wrong call ends with 2, whereas a port that cannot be taken ends with 1, so a caller can
    // tell them apart.
    EXPECT_EQ(r.status, 2) << problem;
    EXPECT_EQ(r.err, problem + usage);
    EXPECT_EQ(r.out, "");
  }
}

// The expected text is built from the plug-in's own metadata, so a version that is raised on one
// side only fails here: Major 1, Minor 2 and Build 3 must give "qc-sim 1.2.3".
TEST_F(SimTest, VersionIsThePlugInsAndStartsNothing) {
  json metadata = json::parse(world.run({"SendMetadata"}).out);
  const json& v = metadata["Version"];
  const std::string pluginVersion = std::to_string(v["Major"].get<int>()) + "." +
                                    std::to_string(v["Minor"].get<int>()) + "." + std::to_string(v["Build"].get<int>());
  // No state directory is made and no port taken: a version answer works beside a running simulator.
  Sim sim(world);
  const std::string stateDir = world.root() + "/version-state";
  RunResult r = world.runProgram({SimProgram(), "--state-dir", stateDir, "--version"});
  EXPECT_EQ(r.out, "qc-sim " + pluginVersion + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(::access(stateDir.c_str(), F_OK), 0);
  // The newline and the two spaces before the name match an entry of the option list, not a
  // mention inside other text.
  EXPECT_NE(world.runProgram({SimProgram(), "--help"}).out.find("\n  --version "), std::string::npos);
}

// The refresh needs the right token and a space together. A wrong token, no token and no space all
// get the same 401.
TEST_F(SimTest, RefreshChecksTokenAndSpace) {
  Sim sim(world, {"--token", "good"});
  struct Case {
    std::vector<std::string> headers;
    int code;
  } cases[] = {
      {{"X-Auth-Token: good", "X-Auth-Project-Id: s1"}, 201},
      {{"X-Auth-Token: bad", "X-Auth-Project-Id: s1"}, 401},
      {{"X-Auth-Project-Id: s1"}, 401},
      {{"X-Auth-Token: good"}, 401},
      {{"X-Auth-Token: good", "X-Auth-Project-Id:"}, 401},
  };
  for (const auto& c : cases) {
    // No client certificate is presented, as this request is how a client gets its first one; only
    // the simulator's CA is needed to check the server.
    Http r = curl(world, "PUT", kRefresh, nullptr, c.headers, "", sim.caFile());
    EXPECT_EQ(r.code, c.code) << ::testing::PrintToString(c.headers) << r.body;
  }
}

// Follows a new client's path: refresh with a token, store the returned set, then use it on the
// API port. The token "t" will do because this simulator was started without --token.
TEST_F(SimTest, RefreshIssuesAClientCertificateTheApiAccepts) {
  Sim sim(world);
  Http r =
      curl(world, "PUT", kRefresh, nullptr, {"X-Auth-Token: t", "X-Auth-Project-Id: space-guid"}, "", sim.caFile());
  ASSERT_EQ(r.code, 201) << r.body;
  json set = json::parse(r.body);
  EXPECT_EQ(set["reg_host"], "registry.sim.local");
  EXPECT_EQ(set["ca_cert"], world.readFile(sim.caFile()));
  // These are only paths. The three writes below must come before the first request that uses
  // `certs`, since curl reads the files.
  Sim::ClientCerts certs{world.root() + "/c/ca.pem", world.root() + "/c/cert.pem", world.root() + "/c/key.pem"};
  world.writeFile(certs.ca, set["ca_cert"]);
  world.writeFile(certs.cert, set["user_cert"]);
  world.writeFile(certs.key, set["user_key"]);
  EXPECT_EQ(world.runProgram({"openssl", "verify", "-CAfile", certs.ca, certs.cert}).status, 0);

  // The certificate names its space: a request without space header lands there.
  EXPECT_EQ(curl(world, "GET", kApi + "/v3/containers/usage", &certs).code, 200);
  // Seeds the namespace for this one space. It can appear in the answer to a request without a
  // space header only if the simulator took the space from the certificate.
  sim.admin("POST", "/admin/spaces/space-guid", R"({"namespace":"seeded_ns"})");
  Http ns = curl(world, "GET", kApi + "/v3/registry/namespaces", &certs);
  EXPECT_EQ(json::parse(ns.body)["namespace"], "seeded_ns");

  // Without a client certificate the API port refuses the connection.
  Http bare = curl(world, "GET", kApi + "/v3/containers/usage", nullptr, {}, "", sim.caFile());
  EXPECT_EQ(bare.code, 0);
  // The refusal may reach curl during the handshake or on the first read, with different exit
  // statuses, so any failure will do.
  EXPECT_NE(bare.curlExit, 0);
}

TEST_F(SimTest, RefreshRefusesWithoutNamespaceWhenAsked) {
  {
    // With --no-namespace the refresh is refused even with a token and a space. The scope frees
    // the ports for the second simulator.
    Sim sim(world, {"--no-namespace"});
    Http r = curl(world, "PUT", kRefresh, nullptr, kAuth, "", sim.caFile());
    EXPECT_EQ(r.code, 401);
    EXPECT_NE(r.body.find("AUTH_WITH_NO_NAMESPACE"), std::string::npos);
  }
  // Here the refusal depends on the space's state: the same request that gets 401 now gets 201
  // once the space has a namespace.
  Sim sim(world, {"--require-namespace"});
  Http before = curl(world, "PUT", kRefresh, nullptr, kAuth, "", sim.caFile());
  EXPECT_EQ(before.code, 401);
  EXPECT_NE(before.body.find("AUTH_WITH_NO_NAMESPACE"), std::string::npos);
  sim.admin("POST", "/admin/spaces/space-guid", R"({"namespace":"ns_one"})");
  EXPECT_EQ(curl(world, "PUT", kRefresh, nullptr, kAuth, "", sim.caFile()).code, 201);
}

// Goes through the plug-in's own init, not curl, and then uses the files it stored. The directory
// is named after the host alone, without the port.
TEST_F(SimTest, InitThroughTheHarnessLeavesACertificateSetTheApiAccepts) {
  Sim sim(world);
  RunResult init = sim.init();
  ASSERT_EQ(init.status, 0) << init.out << init.err;
  const std::string dir = world.home() + "/.vyx/certs/127.0.0.1";
  Sim::ClientCerts stored{dir + "/ca.pem", dir + "/cert.pem", dir + "/key.pem"};
  EXPECT_EQ(world.readFile(stored.ca), world.readFile(sim.caFile()));
  EXPECT_EQ(curl(world, "GET", kApi + "/v3/containers/usage", &stored).code, 200);
  // The refresh came from the logged-in space of the Cloud Foundry configuration.
  json log = json::parse(sim.admin("GET", "/admin/requests"));
  // The log also holds the requests that came after the refresh, so the entry is looked up by its
  // path and not by its position.
  auto refresh = std::find_if(log.begin(), log.end(), [](const json& e) { return e["path"] == "/v2/tlskey/refresh"; });
  ASSERT_NE(refresh, log.end());
  // Headers are recorded as pairs of name and value. dump() without an indent writes no spaces, so
  // the pair can be found as plain text.
  EXPECT_NE(refresh->dump().find(R"(["X-Auth-Project-Id","space-guid"])"), std::string::npos) << refresh->dump();
}

// ---- the service API ----

TEST_F(SimTest, GroupLifecycleKeepsInstancesAddressesAndUsageConsistent) {
  Sim sim(world);
  auto certs = sim.clientCerts();
  sim.admin("POST", "/admin/spaces/space-guid", R"({"images":["registry.sim.local/ns/app"]})");
  // One group carries through the whole test, and each step builds on the state left by the one
  // before, so the order of the steps matters. The instance numbers are strings: Desired "3" lies
  // between Min "1" and Max "4" and gives three containers.
  std::string group =
      R"({"Autorecovery":"false","Cmd":["run"],"CpuShares":1024,"Env":null,"Image":"registry.sim.local/ns/app",
    "Memory":256,"Name":"web","NumberCpus":4,"NumberInstances":{"Desired":"3","Max":"4","Min":"1"},"Port":8080,
    "Route":{"domain":"example.test","host":"www"},"Volumes":null,"WorkingDir":""})";
  Http created = curl(world, "POST", kApi + "/v3/containers/groups", &certs, {}, group);
  ASSERT_EQ(created.code, 201) << created.body;
  // The same text again: a group's name is unique in its space, so the second request is a
  // conflict.
  EXPECT_EQ(curl(world, "POST", kApi + "/v3/containers/groups", &certs, {}, group).code, 409);

  Http inst = curl(world, "GET", kApi + "/v3/containers/json?group=web", &certs, kAuth);
  ASSERT_EQ(inst.code, 200);
  json instances = json::parse(inst.body);
  ASSERT_EQ(instances.size(), 3u);
  EXPECT_EQ(instances[0]["Group"]["Name"], "web");
  EXPECT_EQ(instances[0]["Ports"], json::array({8080}));
  std::string firstId = instances[0]["Id"];

  // The answer's body is the bare address, not JSON, and so goes straight into the paths below.
  Http ip = curl(world, "POST", kApi + "/v3/containers/floating-ips/request", &certs, kAuth);
  ASSERT_EQ(ip.code, 200);
  EXPECT_EQ(
      curl(world, "POST", kApi + "/v3/containers/" + firstId + "/floating-ips/" + ip.body + "/bind", &certs, kAuth)
          .code,
      204);
  // The address is already bound to the first instance. This request names the second one by name,
  // where the one above used an id, and must not move the address.
  EXPECT_EQ(curl(world, "POST", kApi + "/v3/containers/web-2/floating-ips/" + ip.body + "/bind", &certs, kAuth).code,
            409);
  json ips = json::parse(curl(world, "GET", kApi + "/v3/containers/floating-ips?all=true", &certs, kAuth).body);
  ASSERT_EQ(ips.size(), 1u);
  EXPECT_EQ(ips[0]["Bindings"]["ContainerId"], firstId);

  json usage = json::parse(curl(world, "GET", kApi + "/v3/containers/usage", &certs).body);
  EXPECT_EQ(usage["Usage"]["containers"], 3);
  // Three instances of 256 MB each: 3 * 256 = 768. The limit is counted per instance, not per
  // group.
  EXPECT_EQ(usage["Usage"]["memory_MB"], 768);
  EXPECT_EQ(usage["Usage"]["floating_ips"], 1);

  // Lowering Desired from 3 to 1 removes two instances at once, as the list in the next check
  // shows.
  EXPECT_EQ(
      curl(world, "PATCH", kApi + "/v3/containers/groups/web", &certs, kAuth, R"({"NumberInstances":{"Desired":"1"}})")
          .code,
      204);
  EXPECT_EQ(json::parse(curl(world, "GET", kApi + "/v3/containers/json?group=web", &certs, kAuth).body).size(), 1u);
  // A value that is not a number is refused with 400, although the field itself may be changed.
  EXPECT_EQ(
      curl(world, "PATCH", kApi + "/v3/containers/groups/web", &certs, kAuth, R"({"NumberInstances":{"Min":"abc"}})")
          .code,
      400);

  EXPECT_EQ(curl(world, "POST", kApi + "/v3/containers/groups/web/unmaproute", &certs, {},
                 R"({"domain":"example.test","host":"www"})")
                .code,
            200);
  EXPECT_EQ(curl(world, "POST", kApi + "/v3/containers/groups/web/maproute", &certs, {},
                 R"({"domain":"example.test","host":"api"})")
                .code,
            201);
  EXPECT_EQ(json::parse(curl(world, "GET", kApi + "/v3/containers/groups/web", &certs, kAuth).body)["Routes"],
            "api.example.test");

  // Deleting the group takes its instances with it, and asking for the containers of an unknown
  // group is a 404 and not an empty list.
  EXPECT_EQ(curl(world, "DELETE", kApi + "/v3/containers/groups/web", &certs, kAuth).code, 204);
  EXPECT_EQ(curl(world, "GET", kApi + "/v3/containers/json?group=web", &certs, kAuth).code, 404);
  ips = json::parse(curl(world, "GET", kApi + "/v3/containers/floating-ips?all=true", &certs, kAuth).body);
  EXPECT_EQ(ips[0]["Bindings"]["ContainerId"], "");  // the address outlives its container, unbound
}

TEST_F(SimTest, MissingThingsAre404AndConflicts409WithABody) {
  Sim sim(world);
  auto certs = sim.clientCerts();
  // The volume and the namespace exist so that the 409 cases below have something to collide with.
  // Both requests must succeed, or those cases would test nothing.
  ASSERT_EQ(curl(world, "POST", kApi + "/v3/volumes/create?name=data", &certs, kAuth).code, 201);
  ASSERT_EQ(curl(world, "PUT", kApi + "/v3/registry/namespaces/first_ns", &certs, kAuth).code, 201);
  // The requests carry a token and a space, so none of them can end early as a 401. A space keeps
  // its first namespace, which makes second_ns a conflict. X! gets 400 although the space already
  // has one, so the form of the name is checked first.
  struct Case {
    const char* method;
    std::string path;
    int code;
  } cases[] = {
      {"GET", "/v3/containers/groups/nope", 404},
      {"DELETE", "/v3/containers/groups/nope", 404},
      {"GET", "/v3/containers/nope/logs", 404},
      {"GET", "/v3/volumes/nope/json", 404},
      {"DELETE", "/v3/volumes/nope", 404},
      {"POST", "/v3/containers/floating-ips/203.0.113.99/release", 404},
      {"POST", "/v3/containers/nope/floating-ips/203.0.113.99/bind", 404},
      {"GET", "/v3/no/such/path", 404},
      {"POST", "/v3/volumes/create?name=data", 409},
      {"PUT", "/v3/registry/namespaces/second_ns", 409},
      {"PUT", "/v3/registry/namespaces/X!", 400},
  };
  for (const auto& c : cases) {
    Http r = curl(world, c.method, kApi + c.path, &certs, kAuth);
    EXPECT_EQ(r.code, c.code) << c.method << " " << c.path;
    EXPECT_FALSE(r.body.empty()) << c.method << " " << c.path;
  }
  // The refused second creation must have left the first volume in place.
  EXPECT_EQ(json::parse(curl(world, "GET", kApi + "/v3/volumes/data/json", &certs, kAuth).body)["volName"], "data");
}

TEST_F(SimTest, TokenRulesFollowWhatEachCommandSends) {
  Sim sim(world, {"--token", "good"});
  auto certs = sim.clientCerts();
  // The client certificate is presented each time; only the token varies. Groups and volumes
  // insist on one, while usage and messages do without. Even there a token that is sent has to be
  // right: usage answers a wrong one with 401.
  struct Case {
    const char* method;
    const char* path;
    std::vector<std::string> headers;
    int code;
  } cases[] = {
      {"GET", "/v3/containers/groups", {"X-Auth-Token: good"}, 200},
      {"GET", "/v3/containers/groups", {}, 401},
      {"GET", "/v3/containers/groups", {"X-Auth-Token: bad"}, 401},
      {"GET", "/v3/containers/usage", {}, 200},  // info sends no token
      {"GET", "/v3/containers/usage", {"X-Auth-Token: bad"}, 401},
      {"GET", "/v3/containers/messages", {}, 200},
      {"GET", "/v3/volumes/json", {}, 401},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(curl(world, c.method, kApi + c.path, &certs, c.headers).code, c.code)
        << c.method << " " << c.path << " " << ::testing::PrintToString(c.headers);
  }
}

TEST_F(SimTest, LogsMessagesAndTheRequestRecordComeFromAdminSeeding) {
  Sim sim(world);
  auto certs = sim.clientCerts();
  // Logs belong to a container, so the group has to exist before its instance g-1 is given any.
  ASSERT_EQ(createGroupG(world, certs), 201);
  sim.admin("POST", "/admin/spaces/space-guid", R"({"logs":{"g-1":{"stdout":"out line\n","stderr":"err line\n"}}})");
  // Without a query the answer is the standard output; the bare word "stderr" selects the other
  // stream.
  EXPECT_EQ(curl(world, "GET", kApi + "/v3/containers/g-1/logs", &certs, kAuth).body, "out line\n");
  EXPECT_EQ(curl(world, "GET", kApi + "/v3/containers/g-1/logs?stderr", &certs, kAuth).body, "err line\n");

  EXPECT_EQ(curl(world, "GET", kApi + "/v3/containers/messages", &certs).body, "[]");
  sim.admin("POST", "/admin/messages", R"([{"message":"maintenance","created_date":"2024-05-01"}])");
  json msgs = json::parse(curl(world, "GET", kApi + "/v3/containers/messages", &certs).body);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0]["message"], "maintenance");

  json log = json::parse(sim.admin("GET", "/admin/requests"));
  ASSERT_FALSE(log.empty());
  // The last entry is the request for the messages made just above: the admin call that reads the
  // record does not appear in its own answer.
  const json& last = log.back();
  EXPECT_EQ(last["path"], "/v3/containers/messages");
  EXPECT_EQ(last["port"], "api");

  // A reset clears the messages and the containers, so the log of g-1 is now a 404. The client
  // certificate goes on working.
  sim.admin("POST", "/admin/reset");
  EXPECT_EQ(curl(world, "GET", kApi + "/v3/containers/messages", &certs).body, "[]");
  EXPECT_EQ(curl(world, "GET", kApi + "/v3/containers/g-1/logs", &certs, kAuth).code, 404);
  // admin throws when the simulator refuses a call; the status is then read from lastAdminStatus.
  EXPECT_THROW(sim.admin("POST", "/admin/faults", "{\"status\":500}"), std::runtime_error);  // no path
  EXPECT_EQ(sim.lastAdminStatus(), 400);
}

// A generated log is numbered lines cut to the size asked for, the same bytes whether it is
// answered whole or sent in pieces (from 1 MiB on), whose edges fall inside lines.
TEST_F(SimTest, GeneratedLogsAreNumberedLinesCutToTheirSize) {
  Sim sim(world);
  auto certs = sim.clientCerts();
  ASSERT_EQ(createGroupG(world, certs), 201);
  // Builds whole lines until there is enough text, then cuts. A line has 87 bytes with its
  // newline, so for 300 bytes four lines are made (348), and the text ends 39 bytes into the
  // fourth (3 * 87 = 261).
  const auto expected = [](size_t size) {
    std::string text;
    char line[128];
    for (size_t number = 0; text.size() < size; ++number) {
      std::snprintf(line, sizeof line,
                    "2024-01-01T00:00:00Z generated container log line, padded to a round length %010zu\n", number);
      text += line;
    }
    return text.substr(0, size);
  };
  // The sizes are less than one line, a few lines with the last one cut, and more than 1 MiB,
  // where the log is sent in pieces.
  for (size_t size : {size_t{1}, size_t{300}, size_t{1024 * 1024 + 4097}}) {
    SCOPED_TRACE(size);
    // Nested braces of name and value become JSON objects: {"logs":{"g-1":{"stdout_bytes":300}}}.
    // Seeding again replaces the size set by the round before.
    sim.admin("POST", "/admin/spaces/space-guid", json({{"logs", {{"g-1", {{"stdout_bytes", size}}}}}}).dump());
    const Http reply = curl(world, "GET", kApi + "/v3/containers/g-1/logs", &certs, kAuth);
    EXPECT_EQ(reply.code, 200);
    EXPECT_EQ(reply.body.size(), size);
    // Compared inside EXPECT_TRUE, so that a failure does not print two texts of a megabyte each.
    EXPECT_TRUE(reply.body == expected(size));
  }
}

// ---- faults ----

TEST_F(SimTest, FaultsReplaceCutOrDropAnswersAndAreCounted) {
  Sim sim(world);
  auto certs = sim.clientCerts();
  const std::string usage = kApi + "/v3/containers/usage";
  // "count":1 makes the fault answer a single request, and the next one gets the real answer. The
  // "%s" in the body must come back as it stands, which shows that the text is not used as a
  // format.
  sim.admin("POST", "/admin/faults",
            R"({"path":"/v3/containers/usage","method":"GET","status":500,"body":"boom %s","count":1})");
  Http first = curl(world, "GET", usage, &certs);
  EXPECT_EQ(first.code, 500);
  EXPECT_EQ(first.body, "boom %s");
  EXPECT_EQ(curl(world, "GET", usage, &certs).code, 200);  // used up

  // These faults have no count and so last until they are deleted. A curlExit of 0 in the table
  // does not mean success: it stands for any failure, because a dropped connection may show in
  // more than one way.
  struct Case {
    const char* fault;
    int curlExit;  // 18: body shorter than announced; 56: receive failure; 52: nothing answered
  } cases[] = {
      {R"({"path":"/v3/containers/usage","truncate_at":10})", 18},
      {R"({"path":"/v3/containers/usage","reset":true,"truncate_at":5})", 56},
      {R"({"path":"/v3/containers/*","drop":true})", 0},
  };
  for (const auto& c : cases) {
    // Clears the fault of the case before, which covers the same path and could otherwise answer
    // in place of the new one.
    sim.admin("DELETE", "/admin/faults");
    sim.admin("POST", "/admin/faults", c.fault);
    Http r = curl(world, "GET", usage, &certs);
    if (c.curlExit) EXPECT_EQ(r.curlExit, c.curlExit) << c.fault;
    else EXPECT_NE(r.curlExit, 0) << c.fault;
  }
  sim.admin("DELETE", "/admin/faults");
  EXPECT_EQ(curl(world, "GET", usage, &certs).code, 200);
}

// The first request already meets the fault, with no admin call before it. Without the fault the
// same headers would get a certificate set from a simulator started without --token.
TEST_F(SimTest, FaultsFromTheCommandLineApplyFromTheStart) {
  Sim sim(world, {"--fault", R"({"port":"refresh","path":"/v2/tlskey/refresh","status":503,"body":"later"})"});
  Http refused = curl(world, "PUT", kRefresh, nullptr, kAuth, "", sim.caFile());
  EXPECT_EQ(refused.code, 503);
  EXPECT_EQ(refused.body, "later");
}

// ---- Docker Engine API ----

TEST_F(SimTest, DockerCliListsTheSpacesContainersAndImages) {
  const std::string docker = InstalledDockerCli();
  if (docker.empty()) GTEST_SKIP() << "no Docker CLI installed";
  Sim sim(world);
  auto certs = sim.clientCerts();
  sim.admin("POST", "/admin/spaces/space-guid", R"({"images":["registry.sim.local/ns/web"]})");
  // Two instances give the containers dock-1 and dock-2, which the Docker commands below refer to
  // by name.
  ASSERT_EQ(
      curl(world, "POST", kApi + "/v3/containers/groups", &certs, {},
           R"({"Name":"dock","Image":"registry.sim.local/ns/web","Memory":128,"NumberInstances":{"Desired":"2"}})")
          .code,
      201);
  // The certificates and the host are passed as options on each call, so nothing depends on Docker
  // variables in the environment.
  std::vector<std::string> base{docker,
                                "--tlsverify",
                                "--tlscacert=" + certs.ca,
                                "--tlscert=" + certs.cert,
                                "--tlskey=" + certs.key,
                                "-H=127.0.0.1:8443"};
  auto run = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = base;
    argv.insert(argv.end(), args.begin(), args.end());
    return world.runProgram(argv);
  };
  RunResult ps = run({"ps", "--format", "{{.Names}} {{.Image}}"});
  ASSERT_EQ(ps.status, 0) << ps.err;
  EXPECT_EQ(ps.out, "dock-1 registry.sim.local/ns/web\ndock-2 registry.sim.local/ns/web\n");
  RunResult images = run({"images", "--format", "{{.Repository}}:{{.Tag}}"});
  ASSERT_EQ(images.status, 0) << images.err;
  // The image was seeded without a tag, and Docker shows such a reference as "latest".
  EXPECT_EQ(images.out, "registry.sim.local/ns/web:latest\n");
  RunResult info = run({"info", "--format", "{{.Containers}} {{.ContainersRunning}} {{.Images}}"});
  // Two containers, both running, and one image.
  EXPECT_EQ(info.out, "2 2 1\n") << info.err;
  RunResult version = run({"version", "--format", "{{.Server.APIVersion}}"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_FALSE(version.out.empty());
  RunResult missing = run({"inspect", "nothing-here"});
  EXPECT_EQ(missing.status, 1);

  // Container commands change the state the service reports.
  sim.admin("POST", "/admin/spaces/space-guid", R"({"logs":{"dock-1":{"stdout":"to out\n","stderr":"to err\n"}}})");
  // The CLI separates the two streams of the daemon's answer, so each text must arrive on the
  // matching output.
  RunResult logs = run({"logs", "dock-1"});
  EXPECT_EQ(logs.out, "to out\n");
  EXPECT_EQ(logs.err, "to err\n");
  // A running container is not removed without force. The same command succeeds further down,
  // after dock-1 was stopped.
  EXPECT_EQ(run({"rm", "dock-1"}).status, 1);  // running
  EXPECT_EQ(run({"stop", "dock-1"}).status, 0);
  EXPECT_EQ(run({"pause", "dock-2"}).status, 0);
  // dock-1 is stopped and dock-2 paused, so none counts as running: a paused container has a count
  // of its own.
  EXPECT_EQ(run({"info", "--format", "{{.ContainersRunning}} {{.ContainersPaused}} {{.ContainersStopped}}"}).out,
            "0 1 1\n");
  EXPECT_EQ(run({"unpause", "dock-2"}).status, 0);
  // Without -a only running containers are listed. The stopped dock-1 appears in the next call
  // with its state.
  EXPECT_EQ(run({"ps", "--format", "{{.Names}}"}).out, "dock-2\n");
  EXPECT_EQ(run({"ps", "-a", "--format", "{{.Names}} {{.State}}"}).out, "dock-1 exited\ndock-2 running\n");
  EXPECT_EQ(run({"rm", "dock-1"}).status, 0);
  // The service API sees what was done through Docker: of the two containers one is left.
  json usage = json::parse(curl(world, "GET", kApi + "/v3/containers/usage", &certs).body);
  EXPECT_EQ(usage["Usage"]["containers"], 1);
}

// A reference is client input of any length. A 30,000-character registry host, whose check
// once recursed per character until the simulator's stack overflowed, is a wrong reference on
// both routes that take one from the body, and the simulator goes on answering.
TEST_F(SimTest, AVeryLongRegistryHostIsAWrongReferenceAndTheSimulatorGoesOn) {
  Sim sim(world);
  auto certs = sim.clientCerts();
  // The dot before the first slash makes Docker's reference rules read this part as a registry
  // host and not as part of the repository's name.
  const std::string image = std::string(30000, 'a') + ".com/x";
  world.writeFile(world.root() + "/ctx/Dockerfile", "FROM " + image + "\n");
  // The build route takes its context as a tar archive in the request body, so the Dockerfile is
  // packed first.
  RunResult tar =
      world.runProgram({"tar", "-cf", world.root() + "/ctx.tar", "-C", world.root() + "/ctx", "Dockerfile"});
  ASSERT_EQ(tar.status, 0) << tar.err;
  // The first body is JSON that names the image; the second starts with "@", so curl sends the
  // archive itself, whose FROM line names the same image.
  struct Case {
    std::string path, body;
    int code;  // a build reports its failure in the stream of a 200 answer
  } cases[] = {
      {"/containers/create", json{{"Image", image}}.dump(), 400},
      {"/build?t=long", "@" + world.root() + "/ctx.tar", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Http refused = curl(world, "POST", kApi + c.path, &certs, {}, c.body);
    EXPECT_EQ(refused.code, c.code) << "curl exit " << refused.curlExit;
    EXPECT_NE(refused.body.find("invalid reference format"), std::string::npos) << refused.body.substr(0, 300);
    // Asked after each case, so a simulator that has ended is noticed at the route that ended it.
    EXPECT_EQ(curl(world, "GET", kApi + "/_ping", &certs).code, 200);
  }
  // Neither the refused container nor the failed build, which asked for the tag "long", may leave
  // an image behind.
  json images = json::parse(curl(world, "GET", kApi + "/images/json", &certs).body);
  EXPECT_EQ(images, json::array());
}

}  // namespace
}  // namespace e2e
