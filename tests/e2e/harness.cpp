#include "harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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

extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

const std::string World::unsetEnv = "\x01<unset>";

namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The program of plug-in runs and what starts it: {QC_BIN}, or the runner starting the
// launcher (tests/standin/launcher.cpp), which starts the program with the home variables
// the run chose as QC_E2E_HOMEDRIVE, QC_E2E_HOMEPATH, QC_E2E_USERPROFILE and QC_E2E_LOCALAPPDATA.
std::vector<std::string> pluginCommand() {
  if (!WindowsBuild()) return {QC_BIN};
  std::vector<std::string> command;
  if (std::string runner = environmentValue("QC_E2E_RUNNER"); !runner.empty()) command.push_back(runner);
  command.push_back(environmentValue("QC_E2E_LAUNCHER"));
  command.push_back(WindowsPath(environmentValue("QC_E2E_PROGRAM")));
  return command;
}

// A run's own variables, with the home variables of the Windows build under the names the
// launcher takes them from.
std::map<std::string, std::string> pluginEnv(const std::map<std::string, std::string>& env) {
  if (!WindowsBuild()) return env;
  std::map<std::string, std::string> named;
  for (const auto& [name, value] : env) {
    const bool home =
        name == "HOMEDRIVE" || name == "HOMEPATH" || name == "USERPROFILE" || name == "LOCALAPPDATA";
    named[home ? "QC_E2E_" + name : name] = value;
  }
  return named;
}

// Runs the stand-in program's script (tests/standin/standin.cpp): the arguments come as
// QC_STANDIN_ARGC and QC_STANDIN_ARG_<n>; standard input, output and errors are the files
// QC_STANDIN_STATUS.in, .out and .err (output and errors both in .out when the stand-in was
// given one stream for both); the status goes into the file QC_STANDIN_STATUS, written whole by
// a rename once the script has ended. The script, in a process group of its own, is killed
// when the stand-in stops touching QC_STANDIN_STATUS.alive: the stand-in was ended. The
// wrapper's own programs are named by their paths: the test may have cut PATH short.
constexpr const char* kStandinWrapper = R"(i=1
set --
while [ "$i" -le "$QC_STANDIN_ARGC" ]; do
  eval "set -- \"\$@\" \"\${QC_STANDIN_ARG_$i}\""
  unset "QC_STANDIN_ARG_$i"
  i=$((i + 1))
done
script=$QC_STANDIN_SCRIPT
status=$QC_STANDIN_STATUS
one=$QC_STANDIN_ONE_STREAM
unset QC_STANDIN_ARGC QC_STANDIN_SCRIPT QC_STANDIN_STATUS QC_STANDIN_WRAPPER QC_STANDIN_ONE_STREAM
if [ "$one" = 1 ]; then exec >"$status.out" 2>&1; else exec >"$status.out" 2>"$status.err"; fi
ulimit -f 65536  # a script that floods its output fills no disk
/usr/bin/setsid -w "$script" "$@" <"$status.in" &
child=$!
(
  exec </dev/null >/dev/null 2>&1
  while /usr/bin/sleep 0.5; do
    touched=$(/usr/bin/stat -c %Y "$status.alive" 2>/dev/null || echo 0)
    if [ $(($(/usr/bin/date +%s) - touched)) -gt 2 ]; then
      kill -9 "-$child"
      exit
    fi
  done
) &
watcher=$!
wait "$child"
code=$?
kill "$watcher" 2>/dev/null
echo "$code" >"$status.tmp"
/usr/bin/mv "$status.tmp" "$status"
)";

}  // namespace

bool WindowsBuild() { return !environmentValue("QC_E2E_PROGRAM").empty(); }

std::string WindowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

std::string ShownPath(const std::string& path) { return WindowsBuild() ? WindowsPath(path) : path; }

std::string CertDir(const std::string& home, const std::string& host) {
  std::string name = host;
  if (WindowsBuild()) std::replace(name.begin(), name.end(), ':', '_');
  return home + "/.vyx/certs/" + name;
}

std::string SearchPathName() { return WindowsBuild() ? "%PATH%" : "$PATH"; }

namespace {

constexpr auto kRunGuard = std::chrono::seconds(90);  // a hung child is killed, never waited on forever
constexpr auto kReadyWait = std::chrono::seconds(10);

std::runtime_error sysError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string slurpIfAny(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  if (in) ss << in.rdbuf();
  return ss.str();
}

int decodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// argv[0] with a "/" is used as it is; otherwise the first executable of that name on `path`.
std::string lookup(const std::string& name, const std::string& path) {
  if (name.find('/') != std::string::npos) return name;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;  // posix_spawn then fails with ENOENT, reported as status 127
}

struct CStrings {
  std::vector<std::string> store;
  std::vector<char*> ptrs;
  explicit CStrings(std::vector<std::string> items) : store(std::move(items)) {
    for (auto& s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
};

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Spawns `argv` with `env`, feeds `input`, collects both outputs and waits for the exit. With
// `onTerminal`, standard output is the child side of a raw pseudo-terminal and standard input
// is empty.
RunResult spawnAndCollect(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          const std::string& input, bool onTerminal = false) {
  if (argv.empty()) throw std::runtime_error("runProgram: empty argv");
  std::vector<std::string> envItems;
  for (const auto& [k, v] : env) envItems.push_back(k + "=" + v);
  auto pathIt = env.find("PATH");
  std::string exe = lookup(argv[0], pathIt == env.end() ? "" : pathIt->second);
  CStrings cargv(argv), cenv(envItems);

  int inPipe[2], outPipe[2], errPipe[2];
  if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC))
    throw sysError("pipe");
  if (onTerminal) {
    // The terminal's parent side takes the place of the output pipe's read end.
    int parent = -1, child = -1;
    if (::openpty(&parent, &child, nullptr, nullptr, nullptr) != 0) throw sysError("openpty");
    termios mode{};
    ::tcgetattr(child, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(child, TCSANOW, &mode);
    ::fcntl(parent, F_SETFD, FD_CLOEXEC);
    ::fcntl(child, F_SETFD, FD_CLOEXEC);
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    outPipe[0] = parent;
    outPipe[1] = child;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, exe.c_str(), &fa, nullptr, cargv.ptrs.data(), cenv.ptrs.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  RunResult result;
  if (rc != 0) {
    ::close(inPipe[1]);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    result.err = "harness: cannot start " + exe + ": " + std::strerror(rc);
    result.status = 127;
    return result;
  }

  setNonBlocking(inPipe[1]);
  size_t written = 0;
  int inFd = inPipe[1];
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = outPipe[0], errFd = errPipe[0];
  auto deadline = std::chrono::steady_clock::now() + kRunGuard;
  bool killed = false;
  char buf[65536];
  while (outFd >= 0 || errFd >= 0) {
    std::vector<pollfd> fds;
    if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
    if (outFd >= 0) fds.push_back({outFd, POLLIN, 0});
    if (errFd >= 0) fds.push_back({errFd, POLLIN, 0});
    int n = ::poll(fds.data(), fds.size(), 200);
    if (n < 0 && errno != EINTR) throw sysError("poll");
    if (std::chrono::steady_clock::now() > deadline && !killed) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    for (const auto& p : fds) {
      if (!p.revents) continue;
      if (p.fd == inFd) {
        ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 && errno != EAGAIN) written = input.size();  // reader gone: drop the rest
        if (written >= input.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      ssize_t r = ::read(p.fd, buf, sizeof buf);
      if (r > 0) {
        (p.fd == outFd ? result.out : result.err).append(buf, static_cast<size_t>(r));
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        ::close(p.fd);
        (p.fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  result.status = decodeStatus(raw);
  if (killed) result.err += "\nharness: killed after the run guard expired\n";
  return result;
}

struct HttpReply {
  int status = 0;
  std::string body;
};

std::string dechunk(const std::string& raw) {
  std::string out;
  size_t pos = 0;
  while (pos < raw.size()) {
    size_t eol = raw.find("\r\n", pos);
    if (eol == std::string::npos) break;
    size_t len = std::stoul(raw.substr(pos, eol - pos), nullptr, 16);
    if (len == 0) break;
    out += raw.substr(eol + 2, len);
    pos = eol + 2 + len + 2;
  }
  return out;
}

// A minimal HTTP/1.1 exchange with the simulator's plain-HTTP admin port on loopback.
HttpReply httpLoopback(int port, const std::string& method, const std::string& path, const std::string& body) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw sysError("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    auto e = sysError("admin connect to 127.0.0.1:" + std::to_string(port));
    ::close(fd);
    throw e;
  }
  std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                    "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body;
  for (size_t sent = 0; sent < req.size();) {
    ssize_t w = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (w <= 0) {
      ::close(fd);
      throw sysError("admin send");
    }
    sent += static_cast<size_t>(w);
  }
  std::string raw;
  char buf[16384];
  ssize_t r;
  while ((r = ::recv(fd, buf, sizeof buf, 0)) > 0) raw.append(buf, static_cast<size_t>(r));
  ::close(fd);
  HttpReply reply;
  size_t headEnd = raw.find("\r\n\r\n");
  if (raw.compare(0, 5, "HTTP/") != 0 || headEnd == std::string::npos)
    throw std::runtime_error("admin: malformed reply: " + raw.substr(0, 200));
  reply.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
  std::string head = raw.substr(0, headEnd);
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  reply.body = raw.substr(headEnd + 4);
  if (head.find("transfer-encoding: chunked") != std::string::npos) reply.body = dechunk(reply.body);
  return reply;
}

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
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qc-e2e-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw sysError("mkdtemp");
  root_ = buf.data();
  home_ = root_ + "/home";
  binDir_ = root_ + "/bin";
  fs::create_directories(home_);
  fs::create_directories(binDir_);
  if (WindowsBuild()) writeFile(root_ + "/standin.sh", kStandinWrapper);
  addScript("curl", "exit 6\n");
  addBatchFile("curl", "@exit /b 6\r\n");
}

World::~World() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string World::resolve(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  return home_ + "/" + path;
}

std::string World::cfConfigPath() const { return home_ + "/.cf/config.json"; }

void World::loginCf(const std::string& endpoint, const std::string& token, const std::string& orgGuid,
                    const std::string& orgName, const std::string& spaceGuid, const std::string& spaceName) {
  using oj = nlohmann::ordered_json;
  oj quota = {{"name", ""},
              {"memory_limit", 0},
              {"instance_memory_limit", 0},
              {"total_routes", 0},
              {"total_services", 0},
              {"non_basic_services_allowed", false}};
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
  writeFile(path, body.rfind("#!", 0) == 0 ? body : "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms(0755));
  if (WindowsBuild()) {
    std::error_code ec;
    fs::remove(path + ".bat", ec);
    fs::copy_file(environmentValue("QC_E2E_STANDIN"), path + ".exe", fs::copy_options::overwrite_existing);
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
  addScript("docker", "[ -t 0 ] || cat >/dev/null 2>&1\nexit " + std::to_string(status) + "\n");
  addBatchFile("docker", "@exit /b " + std::to_string(status) + "\r\n");
}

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
    env["QC_E2E_HOMEPATH"] = WindowsPath(home_).substr(2);
    // The local application data lies in the world's home, as Windows puts it in a profile.
    env["QC_E2E_LOCALAPPDATA"] = WindowsPath(home_ + "/AppData/Local");
    env["WINEPATH"] = WindowsPath(binDir_);
    env["QC_STANDIN_WRAPPER"] = WindowsPath(root_ + "/standin.sh");
    if (!simCa_.empty()) env["SSL_CERT_FILE"] = WindowsPath(simCa_);
    for (const char* name : {"WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "WINESERVER", "QC_STANDIN_LOG"}) {
      if (const char* v = std::getenv(name)) env[name] = v;
    }
  }
  return env;
}

RunResult World::run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                     const std::string& input) {
  std::vector<std::string> argv = pluginCommand();
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, pluginEnv(env), input);
}

RunResult World::runOnTerminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  std::vector<std::string> argv = pluginCommand();
  argv.insert(argv.end(), args.begin(), args.end());
  auto full = baseEnv();
  for (const auto& [k, v] : pluginEnv(env)) {
    if (v == unsetEnv) full.erase(k);
    else full[k] = v;
  }
  return spawnAndCollect(argv, full, "", true);
}

RunResult World::runProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                            const std::string& input) {
  auto full = baseEnv();
  for (const auto& [k, v] : env) {
    if (v == unsetEnv)
      full.erase(k);
    else
      full[k] = v;
  }
  return spawnAndCollect(argv, full, input);
}

std::string World::readFile(const std::string& path) const { return slurp(resolve(path)); }

void World::writeFile(const std::string& path, const std::string& content) const {
  std::string full = resolve(path);
  fs::create_directories(fs::path(full).parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + full);
  out << content;
  if (!out.flush()) throw std::runtime_error("cannot write " + full);
}

std::string World::cfRecordPath() const {
  return home_ + (WindowsBuild() ? "/AppData/Local" : "/.cache") + "/qel-containers/cf-check";
}

bool World::fileExists(const std::string& path) const {
  std::error_code ec;
  return fs::exists(resolve(path), ec);
}

// ---- Sim ----

Sim::Sim(World& world, const std::vector<std::string>& extraArgs) : world_(world) {
  stateDir_ = world_.root_ + "/sim-state";
  adminPort_ = portOption(extraArgs, "--admin-port", 8444);
  std::string outPath = world_.root_ + "/sim.out", errPath = world_.root_ + "/sim.err";
  std::vector<std::string> argv{QC_SIM_BIN, "--state-dir", stateDir_, "--exit-with-parent"};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  CStrings cargv(argv);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, QC_SIM_BIN, &fa, nullptr, cargv.ptrs.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error(std::string("cannot start qc-sim: ") + std::strerror(rc));
  pid_ = pid;

  auto deadline = std::chrono::steady_clock::now() + kReadyWait;
  while (true) {
    std::string out = slurpIfAny(outPath);
    std::istringstream lines(out);
    std::string line;
    bool ready = false;
    while (std::getline(lines, line)) {
      if (line.rfind("CA: ", 0) == 0) caFile_ = line.substr(4);
      if (line == "ready") ready = true;
    }
    if (ready && !caFile_.empty()) break;
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("qc-sim exited with status " + std::to_string(decodeStatus(raw)) + ": " +
                               slurpIfAny(errPath));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      throw std::runtime_error("qc-sim did not report ready: " + slurpIfAny(errPath));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  world_.simCa_ = caFile_;
}

Sim::~Sim() {
  world_.simCa_.clear();
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (true) {
    int raw = 0;
    pid_t r = ::waitpid(pid_, &raw, WNOHANG);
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
  HttpReply reply = httpLoopback(adminPort_, method, path, body);
  lastAdminStatus_ = reply.status;
  if (reply.status >= 400)
    throw std::runtime_error("admin " + method + " " + path + " answered " + std::to_string(reply.status) + ": " +
                             reply.body);
  return reply.body;
}

RunResult Sim::init() {
  world_.addCfScript();
  world_.addDockerScript();
  if (!world_.fileExists(world_.cfConfigPath())) world_.loginCf();
  return world_.run({"init"});
}

Sim::ClientCerts Sim::clientCerts() {
  ClientCerts certs{world_.root_ + "/client/ca.pem", world_.root_ + "/client/cert.pem",
                    world_.root_ + "/client/key.pem"};
  if (world_.fileExists(certs.key)) return certs;
  auto set = nlohmann::json::parse(admin("POST", "/admin/client-cert"));
  world_.writeFile(certs.ca, set.at("ca_cert").get<std::string>());
  world_.writeFile(certs.cert, set.at("user_cert").get<std::string>());
  world_.writeFile(certs.key, set.at("user_key").get<std::string>());
  fs::permissions(certs.key, fs::perms(0600));
  return certs;
}

}  // namespace e2e
