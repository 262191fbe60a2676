/*
 * Gives a test a private directory tree with a home and a folder of fake commands, runs the
 * plug-in there in a controlled environment, and starts and stops the simulator it talks to. World
 * owns the tree and removes it at the end. Sim keeps a reference to its World and stores the path
 * of its CA file there once it is ready. baseEnv passes that path on to later runs as
 * SSL_CERT_FILE. A Sim must therefore be destroyed before its World, whose tree also holds the
 * simulator's state and output.
 */
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "sim_admin_client.h"

// POSIX leaves it to the program to declare this. It is handed to the simulator, which inherits
// the test's full environment, unlike the programs a World runs.
extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

// Compared by value when environments are merged: a variable set to this text is removed. The
// control byte in front keeps it from matching an ordinary value.
const std::string World::unsetEnv = "\x01<unset>";

namespace {

constexpr auto kReadyWait = std::chrono::seconds(10);

// Accepts both "--admin-port 9000" and "--admin-port=9000", and the first match wins. A name at
// the very end without a value is passed over, and text that does not start with a number makes
// std::stoi throw.
int portOption(const std::vector<std::string>& args, const std::string& name, int fallback) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name && i + 1 < args.size()) return std::stoi(args[i + 1]);
    if (args[i].rfind(name + "=", 0) == 0) return std::stoi(args[i].substr(name.size() + 1));
  }
  return fallback;
}

}  // namespace

// ---- World ----

World::World() {
  ::signal(SIGPIPE, SIG_IGN);  // a child that exits early must not kill the test process
  // An empty TMPDIR counts as unset. Otherwise the tree would be created directly under the root
  // directory.
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qc-e2e-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy of
  // the template.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw SysError("mkdtemp");
  root_ = buf.data();
  home_ = root_ + "/home";
  binDir_ = root_ + "/bin";
  fs::create_directories(home_);
  fs::create_directories(binDir_);
  if (WindowsBuild()) writeFile(root_ + "/standin.sh", StandinWrapperScript());
  // A curl that fails stands first in the PATH, so a run does not reach the network through the
  // real one unless a test puts another script in its place. On Windows addScript deletes NAME.bat
  // and addBatchFile deletes NAME.exe, so the batch file has to be added second to be the one that
  // stays.
  addScript("curl", "exit 6\n");
  addBatchFile("curl", "@exit /b 6\r\n");
}

World::~World() {
  // The error code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

// Relative paths are taken from the home and absolute ones stay as they are, so "a/b" becomes
// home/a/b while "/tmp/x" is unchanged.
std::string World::resolve(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  return home_ + "/" + path;
}

std::string World::cfConfigPath() const { return home_ + "/.cf/config.json"; }

void World::loginCf(const std::string& endpoint, const std::string& token, const std::string& orgGuid,
                    const std::string& orgName, const std::string& spaceGuid, const std::string& spaceName) {
  using oj = nlohmann::ordered_json;
  oj quota = {{"name", ""},        {"memory_limit", 0},   {"instance_memory_limit", 0},
              {"total_routes", 0}, {"total_services", 0}, {"non_basic_services_allowed", false}};
  // The ordered type writes the fields in the order given here. Just the endpoint, the token, and
  // the organisation and space names and ids vary between tests.
  oj cfg = {
      {"ConfigVersion", 3},
      {"Target", endpoint},
      {"ApiVersion", "2.92.0"},
      {"AuthorizationEndpoint", "https://login.sim.local"},
      {"LoggregatorEndPoint", "wss://loggregator.sim.local:443"},
      {"DopplerEndPoint", "wss://doppler.sim.local:443"},
      {"UaaEndpoint", "https://uaa.sim.local"},
      {"AccessToken", token},
      {"RefreshToken", "refresh-token"},
      {"OrganizationFields", {{"Guid", orgGuid}, {"Name", orgName}, {"QuotaDefinition", quota}}},
      {"SpaceFields", {{"Guid", spaceGuid}, {"Name", spaceName}}},
      {"SSLDisabled", false},
      {"AsyncTimeout", 0},
      {"Trace", ""},
      {"ColorEnabled", ""},
      {"Locale", ""},
      {"PluginRepos", oj::array({{{"Name", "CF-Community"}, {"Url", "https://plugins.cloudfoundry.org"}}})},
      {"MinCliVersion", ""},
      {"MinRecommendedCliVersion", ""},
  };
  writeFile(cfConfigPath(), cfg.dump(2) + "\n");
}

void World::addScript(const std::string& name, const std::string& body) { addScriptIn(binDir_, name, body); }

void World::addScriptIn(const std::string& dir, const std::string& name, const std::string& body) {
  std::string path = dir + "/" + name;
  // A body that names its own interpreter is kept as it is. Otherwise the shell line is put in
  // front, so "exit 6" becomes a runnable shell script.
  writeFile(path, body.rfind("#!", 0) == 0 ? body : "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms(0755));
  if (WindowsBuild()) {
    std::error_code ec;
    // A batch file left from an earlier call would be a second command of the same name. The error
    // is ignored because usually there is none.
    fs::remove(path + ".bat", ec);
    // Overwriting lets a test define the same command again during its run.
    fs::copy_file(StandinProgram(), path + ".exe", fs::copy_options::overwrite_existing);
  }
}

// The Windows build finds NAME.bat when there is no NAME.exe, and the command prompt runs it:
// the scripts that every run calls (cf's version, a failing curl, an accepting docker) need no
// stand-in and no Linux shell there, which makes the runs quicker.
void World::addBatchFile(const std::string& name, const std::string& body) {
  if (!WindowsBuild()) return;
  std::error_code ec;
  fs::remove(binDir_ + "/" + name + ".exe", ec);
  writeFile(binDir_ + "/" + name + ".bat", body);
}

void World::removeScript(const std::string& name) {
  std::error_code ec;
  for (const char* suffix : {"", ".exe", ".bat"}) fs::remove(binDir_ + "/" + name + suffix, ec);
}

void World::addCfScript(const std::string& version) {
  addScript("cf", "echo 'cf version " + version + "+sim.2024-01-01'\n");
  addBatchFile("cf", "@echo cf version " + version + "+sim.2024-01-01\r\n");
}

void World::addDockerScript(int status) {
  // Reads piped input to its end before exiting, so that a caller writing to docker does not meet
  // a closed pipe. The terminal check avoids waiting for someone to type.
  addScript("docker", "[ -t 0 ] || cat >/dev/null 2>&1\nexit " + std::to_string(status) + "\n");
  addBatchFile("docker", "@exit /b " + std::to_string(status) + "\r\n");
}

// Starts from an empty set and not from the test's own environment, so that settings of the
// machine do not change results. The names copied further down are the exceptions, and they are
// added just when they are set.
std::map<std::string, std::string> World::baseEnv() const {
  std::map<std::string, std::string> env = {
      {"HOME", home_},
      {"PATH", binDir_ + ":/usr/local/bin:/usr/bin:/bin"},
      {"TZ", "UTC"},
      {"LANG", "C.UTF-8"},
  };
  if (!simCa_.empty()) env["SSL_CERT_FILE"] = simCa_;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "TMPDIR"}) {
    if (const char* v = std::getenv(name)) env[name] = v;
  }
  if (WindowsBuild()) {
    // The Windows home is HOMEDRIVE followed by HOMEPATH; HOME stays for the scripts.
    env["QC_E2E_HOMEDRIVE"] = "Z:";
    // Drops the two characters of the drive, which the line above passes separately: "Z:\t\home"
    // leaves "\t\home".
    env["QC_E2E_HOMEPATH"] = WindowsPath(home_).substr(2);
    // The local application data lies in the world's home, as Windows puts it in a profile.
    env["QC_E2E_LOCALAPPDATA"] = WindowsPath(home_ + "/AppData/Local");
    env["WINEPATH"] = WindowsPath(binDir_);
    env["QC_STANDIN_WRAPPER"] = WindowsPath(root_ + "/standin.sh");
    // Replaces the value set earlier, as the Windows build needs the path in its own form.
    if (!simCa_.empty()) env["SSL_CERT_FILE"] = WindowsPath(simCa_);
    for (const char* name : {"WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "WINESERVER", "QC_STANDIN_LOG"}) {
      if (const char* v = std::getenv(name)) env[name] = v;
    }
  }
  return env;
}

RunResult World::run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                     const std::string& input) {
  std::vector<std::string> argv = PluginCommand();
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, PluginEnv(env), input);
}

RunResult World::runOnTerminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  std::vector<std::string> argv = PluginCommand();
  argv.insert(argv.end(), args.begin(), args.end());
  auto full = baseEnv();
  // The caller's values win over the base ones, and the marker removes a name. This has to follow
  // baseEnv, or a removed variable would come back.
  for (const auto& [k, v] : PluginEnv(env)) {
    if (v == unsetEnv) full.erase(k);
    else full[k] = v;
  }
  return SpawnAndCollect(argv, full, "", true);
}

// Runs a program of the caller's choice with env laid over the base environment. The additions of
// PluginEnv are not made here; run applies them before calling.
RunResult World::runProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                            const std::string& input) {
  auto full = baseEnv();
  for (const auto& [k, v] : env) {
    if (v == unsetEnv) full.erase(k);
    else full[k] = v;
  }
  return SpawnAndCollect(argv, full, input);
}

std::string World::readFile(const std::string& path) const { return FileText(resolve(path)); }

void World::writeFile(const std::string& path, const std::string& content) const {
  std::string full = resolve(path);
  fs::create_directories(fs::path(full).parent_path());
  // Binary mode keeps line ends as given, which matters for batch files with \r\n and for scripts
  // with \n.
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + full);
  out << content;
  // Small writes may sit in the buffer, so a full disk can show up first at the flush.
  if (!out.flush()) throw std::runtime_error("cannot write " + full);
}

std::string World::cfRecordPath() const {
  // The Windows branch must agree with the local application data folder that baseEnv sets.
  return home_ + (WindowsBuild() ? "/AppData/Local" : "/.cache") + "/qel-containers/cf-check";
}

bool World::fileExists(const std::string& path) const {
  std::error_code ec;
  return fs::exists(resolve(path), ec);
}

// ---- Sim ----

Sim::Sim(World& world, const std::vector<std::string>& extraArgs) : world_(world) {
  stateDir_ = world_.root_ + "/sim-state";
  // The option is passed on to the simulator unchanged and read here as well, so that admin()
  // calls the port the simulator listens on.
  adminPort_ = portOption(extraArgs, "--admin-port", 8444);
  std::string outPath = world_.root_ + "/sim.out", errPath = world_.root_ + "/sim.err";
  std::vector<std::string> argv{SimProgram(), "--state-dir", stateDir_, "--exit-with-parent"};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  // Holds the argument pointers for posix_spawn, so it has to live until that call returns.
  CStrings cargv(argv);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Output goes to files and not to pipes: nothing has to drain them while the simulator runs, and
  // the loop below can read them again from the start.
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, SimProgram(), &fa, nullptr, cargv.ptrs.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawn returns its error number and does not report it through errno.
  if (rc != 0) throw std::runtime_error(std::string("cannot start qc-sim: ") + std::strerror(rc));
  pid_ = pid;

  auto deadline = std::chrono::steady_clock::now() + kReadyWait;
  while (true) {
    // Reads the whole file again on each pass because the simulator is still writing it. A CA line
    // caught half written is replaced when a later pass reads it in full.
    std::string out = FileTextIfAny(outPath);
    std::istringstream lines(out);
    std::string line;
    bool ready = false;
    while (std::getline(lines, line)) {
      if (line.rfind("CA: ", 0) == 0) caFile_ = line.substr(4);
      if (line == "ready") ready = true;
    }
    if (ready && !caFile_.empty()) break;
    int raw = 0;
    // With WNOHANG the call returns 0 while the process runs, so a match means it has ended.
    // Noticing that here reports its error output at once and saves the full wait.
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("qc-sim exited with status " + std::to_string(DecodeStatus(raw)) + ": " +
                               FileTextIfAny(errPath));
    }
    // The process is killed and waited for on the spot, because the destructor does not run for an
    // object whose constructor throws.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      throw std::runtime_error("qc-sim did not report ready: " + FileTextIfAny(errPath));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Set after the wait, so a World does not point its runs at the CA of a simulator that failed to
  // start.
  world_.simCa_ = caFile_;
}

Sim::~Sim() {
  // Cleared even when there is no process to stop, since later runs of the World must not use this
  // CA.
  world_.simCa_.clear();
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (true) {
    int raw = 0;
    pid_t r = ::waitpid(pid_, &raw, WNOHANG);
    // The wait ends when the process is collected or when there is nothing to wait for. An
    // interrupted call is tried again, and a result of 0 means the process is still shutting down.
    if (r == pid_ || (r < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

std::string Sim::admin(const std::string& method, const std::string& path, const std::string& body) {
  HttpReply reply = HttpLoopback(adminPort_, method, path, body);
  // Stored before the throw, so a test that expects a refusal can catch the exception and still
  // look at the status.
  lastAdminStatus_ = reply.status;
  if (reply.status >= 400)
    throw std::runtime_error("admin " + method + " " + path + " answered " + std::to_string(reply.status) + ": " +
                             reply.body);
  return reply.body;
}

RunResult Sim::init() {
  world_.addCfScript();
  world_.addDockerScript();
  // A login that the test wrote beforehand is kept, so it can run init with another endpoint or
  // token.
  if (!world_.fileExists(world_.cfConfigPath())) world_.loginCf();
  return world_.run({"init"});
}

Sim::ClientCerts Sim::clientCerts() {
  ClientCerts certs{world_.root_ + "/client/ca.pem", world_.root_ + "/client/cert.pem",
                    world_.root_ + "/client/key.pem"};
  // The key is written last, so its presence means the other two files are there as well. Later
  // calls then return the same set without asking for a new certificate.
  if (world_.fileExists(certs.key)) return certs;
  auto set = nlohmann::json::parse(admin("POST", "/admin/client-cert"));
  world_.writeFile(certs.ca, set.at("ca_cert").get<std::string>());
  world_.writeFile(certs.cert, set.at("user_cert").get<std::string>());
  world_.writeFile(certs.key, set.at("user_key").get<std::string>());
  // Limits the private key to its owner.
  fs::permissions(certs.key, fs::perms(0600));
  return certs;
}

// Looks at fixed places and not at the PATH, preferring /usr/local/bin. An empty result means that
// neither file can be executed.
std::string InstalledDockerCli() {
  for (const char* path : {"/usr/local/bin/docker", "/usr/bin/docker"})
    if (::access(path, X_OK) == 0) return path;
  return "";
}

}  // namespace e2e
