// Secrets through a whole session: the access token, the client's private key and the API key
// never show on standard output or error, in the trace file, in a file under HOME other than
// key.pem (which only its owner may read), or on the command line of a child process; the
// registry password reaches the Docker CLI on its standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fault_support.h"
#include "harness.h"

namespace e2e::faults {
namespace {

namespace fs = std::filesystem;

const std::string kToken = "tok-7f3a9c-secret-access-token-e51d";
const std::string kApiKey = "apikey-90b2-secret-value-44c8";

// The private key's text and each of its base64 lines, so that a key shown in another layout
// is still found.
std::vector<std::string> keyPieces(const std::string& pem) {
  std::vector<std::string> pieces{pem};
  std::istringstream lines(pem);
  std::string line;
  while (std::getline(lines, line))
    if (line.size() >= 32 && line.find("-----") == std::string::npos) pieces.push_back(line);
  return pieces;
}

class Secrets : public testing::Test {
 protected:
  void SetUp() override {
    sim = std::make_unique<Sim>(world, Args{"--token", kToken, "--namespace", "team"});
    // The registry holds the groups' image, as though the space had pushed it.
    sim->admin("POST", "/admin/spaces/space-guid", R"({"images":["ns/app"]})");
    // Programs the plug-in starts record their command lines; the Docker CLI also keeps what
    // a login reads from its standard input.
    const std::string logs = world.root();
    world.addScript("docker", "printf '%s\\n' \"docker $*\" >>'" + logs + "/argv.log'\n" +
                                  "case \"$1\" in login) cat >>'" + logs + "/docker-stdin.log' ;; esac\nexit 0\n");
    world.addScript("cf", "printf '%s\\n' \"cf $*\" >>'" + logs + "/argv.log'\necho 'cf version 6.40.0+sim'\n");
    world.addScript("curl", "printf '%s\\n' \"curl $*\" >>'" + logs + "/argv.log'\nexit 6\n");
    // The Cloud Foundry login lies outside HOME (CF_HOME), so every secret found under HOME
    // was put there by the plug-in.
    world.loginCf("https://127.0.0.1", "bearer " + kToken);
    const std::string cfHome = world.root() + "/cf-home";
    fs::create_directories(cfHome + "/.cf");
    fs::rename(world.cfConfigPath(), cfHome + "/.cf/config.json");
    env = {{"CF_HOME", cfHome}, {"HALCYRA_TRACE", world.root() + "/trace.log"}};
  }

  RunResult step(const Args& args, std::map<std::string, std::string> extra = {}) {
    std::map<std::string, std::string> all = env;
    for (const auto& [k, v] : extra) all[k] = v;
    RunResult r = world.run(args, all);
    outputs.push_back({joined(args), r.out + "\n" + r.err});
    expectOrderlyEnd(r);
    EXPECT_EQ(r.status, 0) << joined(args) << "\n" << r.out << r.err;
    const std::string key = world.home() + "/" + kCertDir + "/key.pem";
    if (fs::exists(key)) keys.insert(world.readFile(key));
    return r;
  }

  World world;
  std::unique_ptr<Sim> sim;
  std::map<std::string, std::string> env;
  std::vector<std::pair<std::string, std::string>> outputs;  // command, its output
  std::set<std::string> keys;                                // every private key stored
};

TEST_F(Secrets, NeverLeaveTheirPlace) {
  step({"init"});
  step({"namespace", "get"});
  step({"group", "create", "--name", "g1", "--bind", "app1", "ns/app"}, {{"API_KEY", kApiKey}});
  step({"group", "list"});
  step({"ip", "request"});
  step({"volume", "create", "v1"});
  step({"info"});
  step({"logs", "g1-1"});
  step({"ps"});
  // The same with the trace on standard error.
  step({"init"}, {{"HALCYRA_TRACE", "true"}});
  step({"group", "create", "--name", "g2", "--bind", "app2", "ns/app"},
       {{"API_KEY", kApiKey}, {"HALCYRA_TRACE", "true"}});
  // And with the verbose switch.
  step({"group", "-v", "create", "--name", "g3", "--bind", "app3", "ns/app"}, {{"API_KEY", kApiKey}});
  ASSERT_EQ(keys.size(), 2u);

  std::vector<std::pair<std::string, std::string>> secrets = {{"access token", kToken}, {"API key", kApiKey}};
  for (const std::string& key : keys)
    for (const std::string& piece : keyPieces(key)) secrets.push_back({"private key", piece});

  // Where secrets must not be: every output, the trace file, the child command lines, every
  // file under HOME but key.pem.
  std::vector<std::pair<std::string, std::string>> places = outputs;
  const std::string trace = world.readFile(world.root() + "/trace.log");
  places.push_back({"trace file", trace});
  places.push_back({"child command lines", world.readFile(world.root() + "/argv.log")});
  // key.pem shows under the certificate directory's name and, where that is a link to the set's
  // own directory (POSIX), under that directory too.
  const std::string linked = world.home() + "/" + kCertDir;
  const std::string setKey =
      fs::is_symlink(linked) ? ".vyx/certs/" + fs::read_symlink(linked).string() + "/key.pem" : kCertDir + "/key.pem";
  for (const auto& [path, content] : snapshot(world.home()))
    if (path != kCertDir + "/key.pem" && path != setKey) places.push_back({"HOME/" + path, content});
  for (const auto& [what, secret] : secrets)
    for (const auto& [place, text] : places) EXPECT_FALSE(contains(text, secret)) << what << " found in " << place;

  // The trace did record the requests, with the secrets masked.
  EXPECT_TRUE(contains(trace, "X-Auth-Token")) << trace.substr(0, 2000);
  EXPECT_TRUE(contains(trace, "X-Api-Key")) << trace.substr(0, 2000);
  EXPECT_TRUE(contains(trace, "[PRIVATE DATA HIDDEN]"));
  EXPECT_TRUE(contains(trace, "Response Body"));

  if (!WindowsBuild()) {  // Windows keeps access lists instead of permission bits
    struct stat st {};
    ASSERT_EQ(::stat((world.home() + "/" + kCertDir + "/key.pem").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }

  // The registry password (token, "|", organization) went to docker login on standard input.
  const std::string argv = world.readFile(world.root() + "/argv.log");
  EXPECT_TRUE(contains(argv, "docker login -u bearer --password-stdin ")) << argv;
  EXPECT_EQ(world.readFile(world.root() + "/docker-stdin.log"), kToken + "|org-guid" + kToken + "|org-guid");
}

}  // namespace
}  // namespace e2e::faults
