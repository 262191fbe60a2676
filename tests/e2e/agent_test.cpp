// The connection agent (QC_KEEP_CONNECTIONS): later commands reuse its connections, it is off
// unless the variable holds a duration, a command goes direct when the agent is dead or does not
// take the request, it serves its own user alone, it ends when it should, it holds nothing the
// command's output waits for, a new certificate set gets a new agent, and replies pass through
// it with the command's own checks.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "resource_e2e_support.h"
#include "test_pki.h"

namespace e2e::resources {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::IsEmpty;

constexpr const char* kAgentArgument = "--qel-containers-connection-agent";
const std::string kNoAgent = "Connection [direct: no agent running (one starts after this command)]";

// Polls `condition` until it holds or 30 s have passed; whether it held.
bool eventually(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

std::vector<std::string> commandLineOf(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

// The processes that serve as agent at `socketPath`.
std::vector<int> agentsAt(const std::string& socketPath) {
  std::vector<int> pids;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::vector<std::string> args = commandLineOf(name);
    if (args.size() >= 3 && args[1] == kAgentArgument && args[2] == socketPath) pids.push_back(std::stoi(name));
  }
  return pids;
}

int connectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// The first byte that arrives within 10 s: -1 for the end of the connection, -2 for none.
int firstByte(int fd) {
  pollfd entry{fd, POLLIN, 0};
  if (::poll(&entry, 1, 10'000) <= 0) return -2;
  unsigned char byte = 0;
  return ::recv(fd, &byte, 1, 0) == 1 ? byte : -1;
}

// A command's output without info's line of the local time.
std::string withoutClock(const std::string& out) {
  std::istringstream lines(out);
  std::string line, kept;
  while (std::getline(lines, line))
    if (!line.starts_with("Date/Time")) kept += line + "\n";
  return kept;
}

// A frame the agent cannot take: a request of no known protocol version.
const std::string kNotARequest("Q\0\0\0\1x", 6);

class AgentTest : public ServiceWorld {
 protected:
  // Connections the agent keeps stay open on the simulator's side between commands.
  AgentTest() : ServiceWorld({"--keep-alive", "300"}) {}

  void SetUp() override {
    E2E_SKIP_ON_WINDOWS_BUILD("the Windows build has no connection agent");
    ServiceWorld::SetUp();
    if (HasFatalFailure()) return;
    runtime = world.root() + "/run";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  }

  // The agents of this world end with its home; they are not waited for.
  void TearDown() override {
    for (const std::string& socket : sockets())
      for (int pid : agentsAt(socket)) ::kill(pid, SIGKILL);
  }

  std::map<std::string, std::string> env(const std::string& keep = "300s") const {
    return {{"QC_KEEP_CONNECTIONS", keep}, {"XDG_RUNTIME_DIR", runtime}};
  }
  std::string agentDir() const { return runtime + "/qel-containers"; }
  std::vector<std::string> sockets() const {
    std::vector<std::string> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(agentDir(), error))
      if (entry.path().extension() == ".sock") found.push_back(entry.path());
    return found;
  }
  // Whether an agent serves at `path` and takes connections.
  static bool serving(const std::string& path) {
    if (agentsAt(path).empty()) return false;
    const int fd = connectTo(path);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }
  static bool ended(const std::string& path) { return agentsAt(path).empty() && !fs::exists(path); }

  // The socket of the one agent that serves this world, once it does; "" when none came.
  std::string servingAgent(const std::string& other = "") const {
    std::string path;
    eventually([&] {
      for (const std::string& socket : sockets())
        if (socket != other && serving(socket)) path = socket;
      return !path.empty();
    });
    return path;
  }
  // A command with the variable set, and the agent it starts.
  std::string startAgent(const std::string& keep = "300s") {
    RunResult r = world.run({"volume", "list"}, env(keep));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string path = servingAgent();
    EXPECT_FALSE(path.empty()) << "no agent started";
    return path;
  }

  // A run with -v after the command word.
  RunResult verbose(Args args, std::map<std::string, std::string> extra = {}) {
    args.insert(args.begin() + 1, "-v");
    std::map<std::string, std::string> all = env();
    for (auto& [name, value] : extra) all[name] = value;
    return world.run(args, all);
  }
  // The trace's lines that say where each request went.
  static std::string connectionTrace(const RunResult& r) {
    std::istringstream lines(r.err);
    std::string line, found;
    while (std::getline(lines, line))
      if (line.starts_with("Connection [")) found += (found.empty() ? "" : "\n") + line;
    return found;
  }
  json takeHandshakes() {
    json counts = json::parse(sim->admin("GET", "/admin/connections"));
    sim->admin("DELETE", "/admin/connections");
    return counts;
  }

  std::string runtime;  // XDG_RUNTIME_DIR of the runs
};

TEST_F(AgentTest, LaterCommandsGoThroughTheAgentOverItsConnections) {
  world.run({"volume", "create", "v1"});
  sim->admin("POST", "/admin/spaces/space-guid", R"({"namespace": "team_blue"})");
  const Args commands[] = {{"info"}, {"volume", "list"}, {"volume", "inspect", "v1"}, {"volume", "list"}};
  std::vector<RunResult> direct;
  for (const Args& args : commands) direct.push_back(verbose(args, {{"QC_KEEP_CONNECTIONS", World::unsetEnv}}));

  RunResult first = verbose({"volume", "list"});
  EXPECT_EQ(first.out, "v1\n");
  EXPECT_EQ(connectionTrace(first), kNoAgent);
  const std::string path = servingAgent();
  ASSERT_FALSE(path.empty());
  takeRequests();
  for (size_t i = 0; i < std::size(commands); ++i) {
    SCOPED_TRACE(joined(commands[i]));
    // After info, whose requests go side by side over as many connections, every connection a
    // command needs is open.
    if (i == 1) takeHandshakes();
    RunResult r = verbose(commands[i]);
    EXPECT_EQ(withoutClock(r.out), withoutClock(direct[i].out));
    EXPECT_EQ(r.status, 0);
    std::istringstream lines(connectionTrace(r));
    std::string line;
    size_t through = 0;
    while (std::getline(lines, line)) {
      EXPECT_EQ(line, "Connection [through the agent " + path + "]");
      ++through;
    }
    EXPECT_GE(through, 1u);
    EXPECT_EQ(through, takeRequests().size()) << "each request reaches the service once";
  }
  EXPECT_EQ(takeHandshakes().value("api", -1), 0) << "a command made a connection of its own";
  EXPECT_EQ(direct[0].status, 0) << direct[0].out;
}

TEST_F(AgentTest, WithoutADurationEveryRequestGoesDirectAsBefore) {
  for (const std::string& value : {World::unsetEnv, std::string(), std::string("0"), std::string("off"),
                                   std::string("90"), std::string("1x"), std::string("-1s"), std::string("0s")}) {
    SCOPED_TRACE("QC_KEEP_CONNECTIONS=" + value);
    RunResult r = verbose({"volume", "list"}, {{"QC_KEEP_CONNECTIONS", value}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(connectionTrace(r), "");
    EXPECT_FALSE(fs::exists(agentDir())) << "the agent's directory was made";
  }
}

TEST_F(AgentTest, ADeadSocketIsPassedByAndANewAgentTakesItsPlace) {
  const std::string path = startAgent();
  ASSERT_FALSE(path.empty());
  for (int pid : agentsAt(path)) ::kill(pid, SIGKILL);
  ASSERT_TRUE(eventually([&] { return agentsAt(path).empty(); }));
  ASSERT_TRUE(fs::exists(path));
  takeRequests();

  RunResult r = verbose({"volume", "list"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(connectionTrace(r),
            "Connection [direct: the agent's socket is dead (a new agent starts after this command)]");
  EXPECT_EQ(takeRequests().size(), 1u);
  EXPECT_EQ(servingAgent(), path);
  EXPECT_EQ(connectionTrace(verbose({"volume", "list"})), "Connection [through the agent " + path + "]");
}

TEST_F(AgentTest, AnAgentThatDoesNotTakeTheRequestLeavesItToTheCommand) {
  const std::string path = startAgent();
  ASSERT_FALSE(path.empty());
  for (int pid : agentsAt(path)) ::kill(pid, SIGKILL);
  ASSERT_TRUE(eventually([&] { return agentsAt(path).empty(); }));
  struct Case {
    const char* what;
    std::string answer;  // what the listener in the agent's place answers the request with
    std::string trace;
  } cases[] = {
      {"garbage", "HTTP/1.1 400 Bad Request\r\n\r\n", "direct: the agent answered garbage"},
      {"a reply before taking it", std::string("H\0\0\0\0", 5), "direct: the agent answered garbage"},
      {"a refusal", std::string("N\0\0\0\4busy", 9), "direct: the agent refused the request: busy"},
      {"nothing", "", "direct: the agent closed the connection before taking the request"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    std::thread fake([&] {
      pollfd entry{listener, POLLIN, 0};
      if (::poll(&entry, 1, 30'000) <= 0) return;
      const int client = ::accept(listener, nullptr, nullptr);
      char request[65536];
      pollfd in{client, POLLIN, 0};
      if (::poll(&in, 1, 10'000) > 0 && ::recv(client, request, sizeof request, 0) > 0)
        (void)::send(client, c.answer.data(), c.answer.size(), MSG_NOSIGNAL);
      ::close(client);
    });
    takeRequests();
    RunResult r = verbose({"volume", "list"});
    fake.join();
    ::close(listener);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(connectionTrace(r), "Connection [" + c.trace + "]");
    EXPECT_EQ(takeRequests().size(), 1u);
  }
}

TEST_F(AgentTest, TheAgentServesItsOwnUserAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's connection needs root to make";
  const std::string path = startAgent();
  ASSERT_FALSE(path.empty());
  const passwd* nobody = ::getpwnam("nobody");
  const uid_t other = nobody ? nobody->pw_uid : 65534;
  // The first byte the agent answers kNotARequest with, from a child that connects as `uid`;
  // the directory stays open to it (its file-system user stays root), the connection is the
  // other user's.
  const auto answerTo = [&](uid_t uid) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (uid != 0 && (::setresuid(0, uid, 0) != 0 || (::setfsuid(0), ::setfsuid(0)) != 0)) ::_exit(100);
      const int fd = connectTo(path);
      if (fd < 0) ::_exit(101);
      (void)::send(fd, kNotARequest.data(), kNotARequest.size(), MSG_NOSIGNAL);
      const int byte = firstByte(fd);
      ::_exit(byte == -1 ? 0 : byte == -2 ? 102 : byte == 'N' ? 1 : 103);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(answerTo(0), 1) << "the agent did not refuse its own user's odd request";
  EXPECT_EQ(answerTo(other), 0) << "another user's connection was not closed unanswered";
  EXPECT_TRUE(serving(path));
}

TEST_F(AgentTest, TheAgentEndsWhenItShould) {
  struct Case {
    const char* what;
    std::string keep;
    std::function<void(const std::string& socket)> act;
  } cases[] = {
      {"idle for its duration", "2s", [](const std::string&) {}},
      {"its socket removed", "300s", [](const std::string& socket) { fs::remove(socket); }},
      {"its directory removed", "300s", [&](const std::string&) { fs::remove_all(agentDir()); }},
      // Last: the world has no home after it.
      {"its home removed", "300s", [&](const std::string&) { fs::remove_all(world.home()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = startAgent(c.keep);
    ASSERT_FALSE(path.empty());
    c.act(path);
    EXPECT_TRUE(eventually([&] { return ended(path); }));
  }
}

TEST_F(AgentTest, APipeReachesItsEndWhileTheAgentRuns) {
  world.run({"volume", "create", "v1"});
  RunResult r = world.runProgram({"/bin/sh", "-c", "\"$0\" volume list | cat", PosixPlugin()}, env());
  EXPECT_EQ(r.out, "v1\n");
  EXPECT_EQ(r.status, 0);
  const std::string path = servingAgent();
  ASSERT_FALSE(path.empty());
  // Detached: a session of its own, the standard streams on the null device, no pipe kept.
  for (int pid : agentsAt(path)) {
    const std::string proc = "/proc/" + std::to_string(pid);
    for (int fd : {0, 1, 2}) EXPECT_EQ(fs::read_symlink(proc + "/fd/" + std::to_string(fd)), "/dev/null");
    for (const fs::directory_entry& fd : fs::directory_iterator(proc + "/fd"))
      EXPECT_FALSE(fs::read_symlink(fd.path()).string().starts_with("pipe:")) << fd.path();
    EXPECT_EQ(::getsid(pid), pid);
  }
}

TEST_F(AgentTest, ANewCertificateSetGetsANewAgentAndTheOldOneEnds) {
  const std::string old = startAgent();
  ASSERT_FALSE(old.empty());
  // init's own requests with the new set find no agent of it and start one.
  RunResult init = world.run({"init"}, env());
  ASSERT_EQ(init.status, 0) << init.out;
  EXPECT_TRUE(eventually([&] { return ended(old); }));
  const std::string now = servingAgent(old);
  ASSERT_FALSE(now.empty());
  EXPECT_NE(now, old);

  RunResult r = verbose({"volume", "list"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(connectionTrace(r), "Connection [through the agent " + now + "]");
}

// The command leaves the stored set's dates to the agent that serves it: an agent whose
// certificate is outside them takes nothing, and the command names the dates as without it.
TEST_F(AgentTest, ACertificateOutsideItsDatesIsNamedThroughTheAgentToo) {
  const qc::testing::TestCa ca;
  const qc::testing::KeyAndCert expired = ca.issueValid("client", 1614834367, 1651820889);
  const std::string dir = world.home() + "/.vyx/certs/127.0.0.1";
  world.writeFile(dir + "/cert.pem", expired.certPem);
  world.writeFile(dir + "/key.pem", expired.keyPem);
  const std::string failed =
      "FAILED\nThe client certificate expired on 2022-05-06 07:08:09 UTC. Run "
      "\"halcyra qc init\" to fetch new client certificates.\n";
  // The first command finds no agent, fails before sending and starts one for the set.
  RunResult first = verbose({"volume", "list"});
  EXPECT_EQ(first.status, 1);
  EXPECT_THAT(first.out, EndsWith(failed));
  const std::string path = servingAgent();
  ASSERT_FALSE(path.empty());

  RunResult r = verbose({"volume", "list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, EndsWith(failed));
  EXPECT_EQ(connectionTrace(r),
            "Connection [direct: the agent refused the request: its client certificate is outside its dates]");
  EXPECT_THAT(takeRequests(), IsEmpty());
}

TEST_F(AgentTest, RepliesPassThroughTheAgentUnderTheCommandsChecks) {
  const std::string container = makeContainer("web");
  std::string log;
  for (int i = 0; log.size() < (size_t{3} << 20); ++i) log += "line " + std::to_string(i) + " of the log\n";
  sim->admin("POST", "/admin/spaces/space-guid", json({{"logs", {{container, {{"stdout", log}}}}}}).dump());
  const RunResult direct = world.run({"logs", container});
  ASSERT_EQ(direct.status, 0);
  const std::string path = startAgent();
  ASSERT_FALSE(path.empty());
  const std::string through = "Connection [through the agent " + path + "]";

  RunResult logs = verbose({"logs", container});
  EXPECT_EQ(logs.status, 0);
  EXPECT_TRUE(logs.out == direct.out) << "the log differs: " << logs.out.size() << " bytes";
  EXPECT_EQ(connectionTrace(logs), through);

  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string out;
  } cases[] = {
      {"a stall",
       [&] {
         sim->admin("POST", "/admin/faults",
                    R"({"port": "api", "path": "/v3/volumes/json", "delay_ms": 3000, "count": 1})");
       },
       "FAILED\nGET https://127.0.0.1:8443/v3/volumes/json: the transfer with 127.0.0.1:8443 stalled: nothing was "
       "sent or received for 500 ms\n"},
      {"a failing status", [&] { answer("GET", "/v3/volumes/json", 500, kOddBody); }, kOddBodyOutput},
      {"an expired login", [&] { answer("GET", "/v3/volumes/json", 401, "{}"); }, kLoginProblem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    takeRequests();
    RunResult r = verbose({"volume", "list"}, {{"QC_TEST_TIME_LIMITS", "stall=500"}});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(connectionTrace(r), through);
    // The simulator logs a request once it has answered it. Never twice; and none at all
    // when the kept connection had just been closed by the simulator and the new one libcurl
    // made for the request (a GET may go again) did not stand within the short stall limit:
    // on a loaded machine that happens.
    size_t received = 0;
    eventually([&] { return (received += takeRequests().size()) >= 1; });
    EXPECT_LE(received + takeRequests().size(), 1u) << "sent again";
    clearAnswers();
  }
}

// A request that changes something goes out once: when the kept connection it went out on
// closes before any reply, the command fails instead of sending it again over a new one. A
// request that changes nothing may go again.
TEST_F(AgentTest, ARequestLostWithItsKeptConnectionIsSentAgainOnlyWhenItChangesNothing) {
  const std::string path = startAgent();
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(world.run({"volume", "list"}, env()).status, 0);  // the agent keeps its connection

  sim->admin("POST", "/admin/faults", R"({"port": "api", "path": "/v3/volumes/create", "drop": true, "count": 1})");
  RunResult create = verbose({"volume", "create", "v2"});
  EXPECT_EQ(connectionTrace(create), "Connection [through the agent " + path + "]");
  EXPECT_EQ(create.out,
            "FAILED\nPOST https://127.0.0.1:8443/v3/volumes/create?name=v2: the connection closed after the request "
            "was sent, before any reply; it is not sent again\n");
  EXPECT_EQ(create.status, 1);
  EXPECT_EQ(world.run({"volume", "list"}, env()).out, "") << "the volume was made by a second sending";

  sim->admin("POST", "/admin/faults", R"({"port": "api", "path": "/v3/volumes/json", "drop": true, "count": 1})");
  RunResult list = verbose({"volume", "list"});
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_EQ(connectionTrace(list), "Connection [through the agent " + path + "]");
}

TEST_F(AgentTest, TheAgentKeepsTheNewestBuildAnswerButUpdateAlwaysAsks) {
  // A `curl` that counts its runs and announces a newer build.
  const std::string newer = std::to_string(qc::settings::kVersionBuild + 1);
  world.addScript("curl", "echo run >> \"$HOME/curl-runs\"\necho " + newer + "\n");
  const auto runs = [&] {
    return fs::exists(world.home() + "/curl-runs") ? world.readFile("curl-runs").size() / 4 : size_t{0};
  };
  const std::string notice = "Version " + std::to_string(qc::settings::kVersionMajor) + "." +
                             std::to_string(qc::settings::kVersionMinor) + "." + newer +
                             " of the plug-in is available for you to install.";
  ASSERT_FALSE(startAgent().empty());
  const size_t before = runs();

  RunResult fetched = world.run({"info"}, env());
  EXPECT_NE(fetched.out.find(notice), std::string::npos) << fetched.out;
  EXPECT_EQ(runs(), before + 1);
  RunResult kept = verbose({"info"});
  EXPECT_NE(kept.out.find(notice), std::string::npos) << kept.out;
  EXPECT_NE(kept.err.find("Build Num(source) [the answer kept by the connection agent]"), std::string::npos);
  EXPECT_EQ(runs(), before + 1) << "info asked the other host again";

  RunResult update = world.run({"update"}, env());
  EXPECT_NE(update.out.find(newer), std::string::npos) << update.out;
  EXPECT_EQ(runs(), before + 2) << "update took the kept answer";
  // Without the variable nothing is kept.
  world.run({"info"});
  EXPECT_EQ(runs(), before + 3);
}

}  // namespace
}  // namespace e2e::resources
