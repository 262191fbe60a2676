// qc-sim-shell (sim/qc-sim-shell), as a user starts it: its usage, and what a signal to it
// leaves behind (the throw-away home and the simulator).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The script, two directories above this file. __FILE__ may be relative to the build
// directory (the compiler cache rewrites paths so), which is where the programs are built.
std::string scriptPath() {
  fs::path here = __FILE__;
  if (here.is_relative()) here = fs::path(QC_SIM_BIN).parent_path() / here;
  return (here.parent_path().parent_path().parent_path() / "sim" / "qc-sim-shell").lexically_normal().string();
}

// The qc-sim processes whose state directory lies under `dir`.
std::vector<int> simulatorsUnder(const std::string& dir) {
  std::vector<int> pids;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = FileTextIfAny(entry.path().string() + "/cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.find("--state-dir " + dir + "/") != std::string::npos) pids.push_back(std::stoi(name));
  }
  return pids;
}

// The throw-away homes the script made in `dir`.
std::vector<std::string> homesIn(const std::string& dir) {
  std::vector<std::string> homes;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind("qc-sim-shell.", 0) == 0) homes.push_back(entry.path().string());
  return homes;
}

bool alive(int pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

class SimShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_SKIP_ON_WINDOWS_BUILD("qc-sim-shell is a POSIX shell script");
    tmp = world.root() + "/tmp";
    fs::create_directories(tmp);
  }

  // The environment of a user's shell: TMPDIR is where the script makes its throw-away home.
  std::map<std::string, std::string> env() const {
    return {{"PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"},
            {"HOME", world.home()},
            {"SHELL", "/bin/sh"},
            {"TMPDIR", tmp},
            {"QC_SIM_SHELL_PROGRAMS", fs::path(SimProgram()).parent_path().string()}};
  }

  // Starts the script with `args` and `input` on a thread of its own; returns once the shell or
  // command inside has written "SCRIPT_PID COMMAND_PID" to `started` (see startedLine).
  std::future<RunResult> start(const Args& args, const std::string& input, int& scriptPid, int& commandPid) {
    Args argv{scriptPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto run = std::async(std::launch::async, [argv, input, e = env()] { return SpawnAndCollect(argv, e, input); });
    std::string line;
    for (int i = 0; i < 600 && line.find('\n') == std::string::npos; ++i) {
      if (run.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) break;
      line = FileTextIfAny(started());
    }
    scriptPid = commandPid = -1;
    if (std::sscanf(line.c_str(), "%d %d", &scriptPid, &commandPid) != 2) ADD_FAILURE() << "never started: " << line;
    return run;
  }

  // The file the command inside writes its parent's (the script's) and its own process id to.
  std::string started() const { return world.root() + "/started"; }
  // Shell words that write that line, then sleep in place of the shell.
  std::string startedLine() const { return "echo \"$PPID $$\" > " + started() + "; exec sleep 60"; }

  World world;
  std::string tmp;
};

TEST_F(SimShellTest, HelpPrintsTheUsageAndStartsNothing) {
  for (const char* word : {"--help", "-h"}) {
    SCOPED_TRACE(word);
    RunResult r = SpawnAndCollect({scriptPath(), word}, env(), "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Usage: qc-sim-shell [COMMAND [ARG...]]\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("SIGTERM"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(homesIn(tmp).empty());
  }
}

// A signal to the script while its command or shell runs ends that, stops the simulator and
// removes the throw-away home; the script ends with 128 and the signal's number.
TEST_F(SimShellTest, ASignalEndsTheCommandStopsTheSimulatorAndRemovesTheHome) {
  struct Case {
    const char* what;
    int signal;
    bool shellFromInput;  // no COMMAND: the shell reads its commands from standard input
  } cases[] = {
      {"TERM, command", SIGTERM, false},
      {"HUP, command", SIGHUP, false},
      {"INT, command", SIGINT, false},
      {"TERM, shell", SIGTERM, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(started());
    int scriptPid = -1, commandPid = -1;
    std::future<RunResult> run = c.shellFromInput ? start({}, startedLine() + "\n", scriptPid, commandPid)
                                                  : start({"sh", "-c", startedLine()}, "", scriptPid, commandPid);
    ASSERT_GT(scriptPid, 0);
    EXPECT_EQ(homesIn(tmp).size(), 1u);
    EXPECT_EQ(simulatorsUnder(tmp).size(), 1u);
    ::kill(scriptPid, c.signal);
    RunResult r = run.get();
    EXPECT_EQ(r.status, 128 + c.signal) << r.err;
    EXPECT_FALSE(alive(commandPid));
    EXPECT_TRUE(homesIn(tmp).empty());
    EXPECT_TRUE(simulatorsUnder(tmp).empty());
  }
}

// SIGKILL leaves the script no say: the simulator still goes with it (the home stays).
TEST_F(SimShellTest, KillingTheScriptLeavesNoSimulatorRunning) {
  int scriptPid = -1, commandPid = -1;
  std::future<RunResult> run = start({"sh", "-c", startedLine()}, "", scriptPid, commandPid);
  ASSERT_GT(scriptPid, 0);
  ASSERT_EQ(simulatorsUnder(tmp).size(), 1u);
  ::kill(scriptPid, SIGKILL);
  ::kill(commandPid, SIGKILL);  // the orphaned command holds the outputs open
  EXPECT_EQ(run.get().status, 128 + SIGKILL);
  for (int i = 0; i < 200 && !simulatorsUnder(tmp).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(simulatorsUnder(tmp).empty());
}

// In the shell the Docker CLI's daemon is the simulator and the space has a registry namespace
// from the start: init takes its success path (registry login, the private repository) and
// info works right after it.
TEST_F(SimShellTest, InitLogsInToTheRegistryAndInfoShowsTheNamespace) {
  if (InstalledDockerCli().empty()) GTEST_SKIP() << "no Docker CLI installed";
  RunResult r = SpawnAndCollect({scriptPath(), "sh", "-c", "qel-containers init && qel-containers info"}, env(), "");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* shown :
       {"Your container was authenticated with the Qel Containers registry.\n",
        "Your private Halcyra repository is URL: registry.sim.local/sandbox\n", "namespace                : sandbox\n"})
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
}

}  // namespace
}  // namespace e2e
