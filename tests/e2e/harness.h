// Integration-test harness: a temporary HOME with host configuration files, a running qc-sim
// on loopback, small scripts on PATH, and runs of the real plug-in binary.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status (128+signal when killed)
};

// One test's world: created in the constructor, removed in the destructor.
class World {
 public:
  World();
  ~World();

  const std::string& home() const { return home_; }
  const std::string& binDir() const { return binDir_; }  // first on PATH

  // Writes the Cloud Foundry CLI configuration of a logged-in user targeting `endpoint`
  // (default: the simulator, "https://127.0.0.1"), with the given org and space.
  void loginCf(const std::string& endpoint = "https://127.0.0.1", const std::string& token = "bearer test-token",
               const std::string& orgGuid = "org-guid", const std::string& orgName = "org",
               const std::string& spaceGuid = "space-guid", const std::string& spaceName = "dev");
  // Puts an executable script `name` with `body` (a /bin/sh script) on PATH.
  void addScript(const std::string& name, const std::string& body);
  // A `cf` script that prints a passing version, so the version check is quick.
  void addCfScript(const std::string& version = "6.40.0");

  // Runs the plug-in with `args`; `env` adds or overrides variables; `input` is standard input.
  RunResult run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                const std::string& input = "");
  // Runs any program with the world's environment.
  RunResult runProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                       const std::string& input = "");

  // The base environment of runs: HOME, PATH (binDir first), SSL_CERT_FILE (the simulator's CA
  // when started), HALCYRA_COLOR and HALCYRA_TRACE cleared, TZ=UTC.
  std::map<std::string, std::string> baseEnv() const;

  std::string readFile(const std::string& path) const;
  void writeFile(const std::string& path, const std::string& content) const;

 private:
  std::string root_, home_, binDir_;
  friend class Sim;
};

// A qc-sim process on 127.0.0.1 (API port 8443, refresh port 443), stopped in the destructor.
class Sim {
 public:
  explicit Sim(World& world, const std::vector<std::string>& extraArgs = {});
  ~Sim();
  const std::string& caFile() const { return caFile_; }
  // Admin requests to the running simulator (fault injection, state seeding); returns the body.
  std::string admin(const std::string& method, const std::string& path, const std::string& body = "");
  // Runs `init` through the plug-in so later commands have certificates and settings.
  RunResult init();

 private:
  World& world_;
  int pid_ = -1;
  std::string stateDir_, caFile_;
};

}  // namespace e2e
