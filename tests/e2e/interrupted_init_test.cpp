// init stopped while it replaces the certificate set, at the moment it is about to put the new
// set in place (held there by strace). Asked to stop (SIGINT, SIGTERM), it finishes the
// replacement and then ends as the signal asks; killed outright, it leaves the previous set
// whole and the next init removes what it left. Either way the certificate and key in place
// belong together and the next command works. The temporary files a killed run leaves beside
// the files it replaces are removed by the next run, those of a run still going are not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "fault_support.h"
#include "harness.h"

namespace e2e::faults {
namespace {

using ::testing::HasSubstr;

// Runs "$@" under strace, which holds its first symlinkat call for 1.5 s; once a second set
// directory stands beside the stored one (the new set is being written), sends the signal to
// the plug-in and prints "exit <status of the run>". Background commands of a shell start with
// SIGINT ignored: the run gets the default action back.
constexpr const char* kInterruptScript = R"sh(pidfile="$1"; certs="$2"; signal="$3"; shift 3
env --default-signal=INT strace -f -qq -o /dev/null -e trace=symlinkat \
  -e inject=symlinkat:delay_enter=1500000:when=1 -- /bin/sh -c 'echo $$ > "$0"; exec "$@"' "$pidfile" "$@" &
tracer=$!
n=0
while [ "$(ls -A "$certs" | grep -c '^\.127\.0\.0\.1\.set-')" -lt 2 ] && [ $n -lt 400 ]; do sleep 0.02; n=$((n+1)); done
kill -s "$signal" "$(cat "$pidfile")"
wait $tracer
echo "exit $?"
)sh";

class InterruptedInit : public InitialisedWorld {
 protected:
  InterruptedInit() : InitialisedWorld({"--namespace", "team"}) {}

  bool straceWorks() { return world.runProgram({"strace", "-qq", "-o", "/dev/null", "true"}).status == 0; }

  std::set<std::string> certEntries() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(world.home() + "/.vyx/certs"))
      names.insert(e.path().filename().string());
    return names;
  }

  // The pair in place belongs together and serves the next command. Unless a kill may have
  // left them: nothing beside the certificate directory and the one set it names, no
  // temporary file anywhere.
  void expectOneWholeSet(bool leftoversAllowed = false) {
    const auto files = snapshot(world.home());
    if (!leftoversAllowed) {
      EXPECT_EQ(certEntries().size(), 2u) << ::testing::PrintToString(certEntries());
      for (const auto& [path, content] : files) EXPECT_FALSE(contains(path, ".tmp")) << "left behind: " << path;
    }
    ASSERT_TRUE(files.count(kCertDir + "/cert.pem") && files.count(kCertDir + "/key.pem"));
    EXPECT_TRUE(matchingPair(files.at(kCertDir + "/cert.pem"), files.at(kCertDir + "/key.pem")));
    RunResult next = world.run({"namespace", "get"});
    EXPECT_EQ(next.status, 0) << next.out;
  }
};

TEST_F(InterruptedInit, StoppedOrKilledWhileTheSetIsReplaced) {
  E2E_SKIP_ON_WINDOWS_BUILD("POSIX signals sent at a system call that strace finds in the POSIX process");
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const std::string pidfile = world.root() + "/init.pid", certs = world.home() + "/.vyx/certs";
  struct Case {
    int signal;
    const char* name;
  } cases[] = {{SIGINT, "INT"}, {SIGTERM, "TERM"}, {SIGKILL, "KILL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string certBefore = world.readFile(kCertDir + "/cert.pem");
    RunResult r =
        world.runProgram({"/bin/sh", "-c", kInterruptScript, "sh", pidfile, certs, c.name, PosixPlugin(), "init"});
    EXPECT_THAT(r.out, HasSubstr("exit " + std::to_string(128 + c.signal))) << r.err;
    if (c.signal != SIGKILL) {
      // The replacement was finished before the signal took effect.
      EXPECT_NE(world.readFile(kCertDir + "/cert.pem"), certBefore);
      expectOneWholeSet();
      continue;
    }
    EXPECT_EQ(world.readFile(kCertDir + "/cert.pem"), certBefore);
    expectOneWholeSet(true);
    RunResult again = world.run({"init"});
    EXPECT_EQ(again.status, 0) << again.out;
    expectOneWholeSet();
  }
}

// The number of a process that has ended.
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(InterruptedInit, NextInitRemovesTemporaryFilesOfEndedRunsOnly) {
  E2E_SKIP_ON_WINDOWS_BUILD("its process numbers are wine's, not those of this machine");
  const std::string dead = std::to_string(endedProcess());
  const std::string live = std::to_string(::getpid());  // this test, running
  struct Case {
    std::string path;
    bool removed;
  } cases[] = {
      {".vyx/.qel-containers.sh.tmp" + dead + "-0", true},
      {".vyx/.qel-containers.sh.tmp" + dead + "-17", true},
      {".vyx/.qel-containers.sh.tmp" + live + "-0", false},
      {".vyx/.qel-containers.sh.tmp" + dead + "-0.old", false},
      {".vyx/.qel-containers.sh.tmp" + dead, false},
      {".vyx/.qel-containers.shx.tmp" + dead + "-0", false},
      {".vyx/qel-containers.sh.tmp" + dead + "-0", false},
      {".halcyra/plugins/Qel-Containers/.config.json.tmp" + dead + "-2", true},
      {".halcyra/plugins/Qel-Containers/.config.json.tmp" + live + "-2", false},
  };
  for (const Case& c : cases) world.writeFile(c.path, "a part of a file");
  RunResult r = world.run({"init"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const Case& c : cases) EXPECT_EQ(world.fileExists(c.path), !c.removed) << c.path;
}

}  // namespace
}  // namespace e2e::faults
