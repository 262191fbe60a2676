// Integration-test harness: a temporary HOME with host configuration files, a running qc-sim
// on loopback, small scripts on PATH, and runs of the real plug-in binary.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "process_spawn.h"
#include "windows_runner.h"

namespace e2e {

using Args = std::vector<std::string>;

// A command line as one text, for test traces.
inline std::string joined(const Args& args) {
  std::string text;
  for (const auto& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

// The plug-in's settings file, relative to HOME.
inline const std::string kSettingsFile = ".halcyra/plugins/Qel-Containers/config.json";

// One test's world: created in the constructor, removed in the destructor.
// Layout: ROOT/home (HOME) and ROOT/bin (first on PATH). The world starts with a `curl` script
// on PATH that fails at once (exit status 6), so the plug-in's version-file fetch never leaves
// the machine; replace it with addScript("curl", ...) where a test needs a version file. The
// real programs remain reachable by absolute path (/usr/bin/curl).
class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const std::string& root() const { return root_; }
  const std::string& home() const { return home_; }
  const std::string& binDir() const { return binDir_; }  // first on PATH

  // Writes the Cloud Foundry CLI configuration ($HOME/.cf/config.json) of a logged-in user
  // targeting `endpoint` (default: the simulator, "https://127.0.0.1"), with the given org and space.
  void loginCf(const std::string& endpoint = "https://127.0.0.1", const std::string& token = "bearer test-token",
               const std::string& orgGuid = "org-guid", const std::string& orgName = "org",
               const std::string& spaceGuid = "space-guid", const std::string& spaceName = "dev");
  // The path of the Cloud Foundry CLI configuration file that loginCf writes.
  std::string cfConfigPath() const;
  // Puts an executable script `name` with `body` on PATH; "#!/bin/sh" is put in front when
  // `body` has no "#!" line of its own.
  void addScript(const std::string& name, const std::string& body);
  // As addScript, in the directory `dir` (a path of this machine) instead of binDir().
  void addScriptIn(const std::string& dir, const std::string& name, const std::string& body);
  // For runs of the Windows build only: `name`.bat with `body` in place of the stand-in of
  // `name` (a no-op for the POSIX build).
  void addBatchFile(const std::string& name, const std::string& body);
  // Removes a script put on PATH by addScript (the system's program of that name shows again).
  void removeScript(const std::string& name);
  // A `cf` script that prints a passing version, so the version check is quick.
  void addCfScript(const std::string& version = "6.40.0");
  // A `docker` script that accepts every command (reading and dropping standard input) and
  // exits with `status`.
  void addDockerScript(int status = 0);

  // Runs the plug-in with `args`; `env` adds or overrides variables (see unsetEnv); `input` is
  // standard input.
  RunResult run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                const std::string& input = "");
  // As run, with standard output on a pseudo-terminal (in raw mode: the bytes arrive as the
  // plug-in writes them) and standard input empty.
  RunResult runOnTerminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {});
  // Runs any program with the world's environment. argv[0] without a "/" is looked up on the
  // run's own PATH.
  RunResult runProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                       const std::string& input = "");

  // An `env` value for run/runProgram that removes the variable instead of setting it.
  static const std::string unsetEnv;

  // The base environment of runs: HOME, PATH (binDir first, then /usr/local/bin:/usr/bin:/bin),
  // TZ=UTC, LANG=C.UTF-8, SSL_CERT_FILE (the simulator's CA while one runs), nothing of
  // HALCYRA_*, CF_*, proxies or DOCKER_*. Sanitizer options of the test process are passed on.
  std::map<std::string, std::string> baseEnv() const;

  // Files: a relative path is taken relative to home(). writeFile creates missing directories.
  std::string readFile(const std::string& path) const;
  void writeFile(const std::string& path, const std::string& content) const;
  bool fileExists(const std::string& path) const;
  // Where the plug-in remembers a passed check of `cf` when the run sets no cache directory of
  // its own: the world's home joined with ".cache" (or, for the Windows build, with the
  // "AppData\Local" that the runs give as LOCALAPPDATA), "qel-containers" and "cf-check".
  std::string cfRecordPath() const;

 private:
  std::string resolve(const std::string& path) const;
  std::string root_, home_, binDir_;
  std::string simCa_;  // set while a Sim runs
  friend class Sim;
};

// A qc-sim process on 127.0.0.1 (API port 8443, refresh port 443, plain-HTTP admin port 8444),
// stopped in the destructor. Its state directory lies inside the world; `extraArgs` are passed
// on (e.g. {"--no-namespace"}, {"--token", "t"}, {"--fault", "GET /v3/containers/usage 500"}).
// The constructor throws std::runtime_error when the simulator does not report "ready" in time.
class Sim {
 public:
  explicit Sim(World& world, const std::vector<std::string>& extraArgs = {});
  ~Sim();
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;

  const std::string& caFile() const { return caFile_; }
  const std::string& stateDir() const { return stateDir_; }

  // Admin requests to the running simulator (fault injection, state seeding); returns the body.
  // Throws std::runtime_error when the admin port cannot be reached or answers 4xx/5xx.
  std::string admin(const std::string& method, const std::string& path, const std::string& body = "");
  // The status of the last admin request.
  int lastAdminStatus() const { return lastAdminStatus_; }

  // Runs `init` through the plug-in so later commands have certificates and settings. Puts a
  // passing `cf` script and an accepting `docker` script on PATH and logs in (loginCf) when
  // no Cloud Foundry configuration exists yet.
  RunResult init();

  // Client certificate files issued by the simulator for direct requests (curl, docker CLI)
  // without the plug-in: written once into the world and returned as {ca, cert, key}.
  struct ClientCerts {
    std::string ca, cert, key;
  };
  ClientCerts clientCerts();

 private:
  World& world_;
  int pid_ = -1;
  int adminPort_ = 8444;
  int lastAdminStatus_ = 0;
  std::string stateDir_, caFile_;
};

// The machine's own Docker CLI: "/usr/local/bin/docker" or "/usr/bin/docker", the first that is
// installed; "" when neither is.
std::string InstalledDockerCli();

}  // namespace e2e
