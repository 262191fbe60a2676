// Standard output, standard error and a started program's output on one pipe (as "2>&1"
// gives): each piece keeps the place at which it was written, whatever the plug-in holds back
// to write in blocks; and a log appears as it arrives, not when its reply ends.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fault_support.h"
#include "resource_e2e_support.h"

namespace e2e {
namespace {

using faults::expectOrderlyEnd;

class OutputOrder : public resources::ServiceWorld {
 protected:
  void SetUp() override {
    E2E_SKIP_ON_WINDOWS_BUILD("standard error joined to standard output by a POSIX shell");
    ServiceWorld::SetUp();
  }
  // Runs the plug-in with standard error on the pipe of standard output.
  RunResult runJoined(const Args& args, const std::map<std::string, std::string>& env = {}) {
    Args argv{"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh", PosixPlugin()};
    argv.insert(argv.end(), args.begin(), args.end());
    return world.runProgram(argv, env);
  }
};

// Positions of `marks` in `text`, each looked for after the one before; fails the test when
// one is missing (the text is out of order).
void expectInOrder(const std::string& text, const std::vector<std::string>& marks) {
  size_t at = 0;
  for (const std::string& mark : marks) {
    const size_t found = text.find(mark, at);
    ASSERT_NE(found, std::string::npos) << "\"" << mark << "\" not found after position " << at << " in:\n" << text;
    at = found + mark.size();
  }
}

// Init prints progress, a trace of its requests goes to standard error between the lines, and
// each trace line stands after the output written before it.
TEST_F(OutputOrder, TraceLinesStandBetweenTheLinesAroundThem) {
  sim->admin("POST", "/admin/spaces/space-guid", R"({"namespace": "team"})");
  RunResult r = runJoined({"init"}, {{"HALCYRA_TRACE", "true"}});
  expectOrderlyEnd(r);
  ASSERT_EQ(r.status, 0) << r.out;
  expectInOrder(
      r.out, {"Client certificates are being retrieved", "Url [https://127.0.0.1/v2/tlskey/refresh]",
              "Response Status [201", "OK\nClient certificates were retrieved.",
              "Your container was authenticated with the Qel Containers registry.\n",
              "Url [https://127.0.0.1:8443/v3/registry/namespaces]", "Response Status [200",
              "Your private Halcyra repository is URL: registry.sim.local/team\n", "reg_host [", "export DOCKER_HOST"});
}

// A failure after part of the output: the lines printed, the trace of the failed request, then
// "FAILED" and the reason, nothing lost and nothing moved.
TEST_F(OutputOrder, AFailureAfterPartialOutputKeepsTheOrder) {
  json fault = {
      {"port", "refresh"}, {"path", "/v2/tlskey/refresh"}, {"status", 500}, {"body", "refresh is down"}, {"count", 1}};
  sim->admin("POST", "/admin/faults", fault.dump());
  RunResult r = runJoined({"init"}, {{"HALCYRA_TRACE", "true"}});
  expectOrderlyEnd(r);
  EXPECT_EQ(r.status, 1);
  expectInOrder(r.out, {"Client certificates are being retrieved", "/v2/tlskey/refresh", "Response Status [500",
                        "FAILED\n", "The attempt to retrieve client certificates failed.", "refresh is down"});
  EXPECT_EQ(r.out.substr(r.out.size() - 18), "\nrefresh is down\n\n") << r.out;
}

// A Docker command word: the plug-in's trace, then what Docker writes (its standard error goes
// to the plug-in's standard output), then the plug-in's own failure.
TEST_F(OutputOrder, AStartedProgramsOutputStandsBetweenOurs) {
  world.addScript("docker", "echo from-docker-out\necho from-docker-err >&2\nexit 3\n");
  RunResult r = runJoined({"ps"}, {{"HALCYRA_TRACE", "true"}});
  expectOrderlyEnd(r);
  EXPECT_EQ(r.status, 1);
  expectInOrder(r.out, {"Handled by Docker CLi", "from-docker-out\n", "from-docker-err\n", "FAILED\n",
                        "The Docker CLI ended with exit status 3.\n"});
}

// A log whose reply stops half-way for a while: what arrived first is on standard output long
// before the reply ends.
TEST_F(OutputOrder, LogsAppearAsTheyArrive) {
  const std::string container = makeContainer("web");
  std::string log;
  for (int i = 0; log.size() < 200000; ++i) log += "log line " + std::to_string(i) + "\n";
  sim->admin("POST", "/admin/spaces/space-guid", json({{"logs", {{container, {{"stdout", log}}}}}}).dump());
  constexpr long kPauseMs = 3000;
  json fault = {{"port", "api"},
                {"path", "/v3/containers/" + container + "/logs"},
                {"pause_at", 1000},
                {"pause_ms", kPauseMs},
                {"count", 1}};
  sim->admin("POST", "/admin/faults", fault.dump());

  std::string command = "exec env -i";
  for (const auto& [name, value] : world.baseEnv()) command += " '" + name + "=" + value + "'";
  command += std::string(" '") + PosixPlugin() + "' logs " + container;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::string out;
  Clock::time_point firstBytes{};
  char piece[4096];
  // read(2), not fread: a piece is taken as soon as it is there.
  for (ssize_t n; (n = ::read(::fileno(pipe), piece, sizeof piece)) > 0;) {
    out.append(piece, static_cast<size_t>(n));
    if (firstBytes == Clock::time_point{} && out.size() >= 1000) firstBytes = Clock::now();
  }
  const auto end = Clock::now();
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(out, log + "\n\n");
  ASSERT_NE(firstBytes, Clock::time_point{});
  // The pause lies between the first bytes and the end, not before the first bytes.
  EXPECT_GE(end - firstBytes, std::chrono::milliseconds(kPauseMs - 500))
      << "first bytes after " << std::chrono::duration_cast<std::chrono::milliseconds>(firstBytes - start).count()
      << " ms";
}

}  // namespace
}  // namespace e2e
