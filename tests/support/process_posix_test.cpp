// The process runner: arguments reach the program untouched, streams are captured, fed,
// discarded or joined as asked, and start failures and exit statuses are reported.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/process.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

ProcessOptions capture(StreamMode out, StreamMode err, StreamMode in = StreamMode::Discard, std::string input = "") {
  ProcessOptions options;
  options.in = in;
  options.out = out;
  options.err = err;
  options.input = std::move(input);
  return options;
}

const std::string kBothStreams = "echo out; echo err >&2";

TEST(RunProcess, ArgumentsReachTheProgramWithoutAShell) {
  ProcessResult r = RunProcess({"printf", "%s|", "a b", "$HOME", "\"q\"", "*", "`id`", ""},
                               capture(StreamMode::Capture, StreamMode::Capture));
  ASSERT_TRUE(r.started) << r.startError;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, "a b|$HOME|\"q\"|*|`id`||");
}

TEST(RunProcess, StreamsGoWhereAsked) {
  struct Case {
    StreamMode out, err;
    std::string want;
  };
  const Case cases[] = {
      {StreamMode::Capture, StreamMode::Capture, "out\nerr\n"},
      {StreamMode::Capture, StreamMode::Discard, "out\n"},
      {StreamMode::Discard, StreamMode::Capture, "err\n"},
      {StreamMode::Discard, StreamMode::Discard, ""},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunProcess({"sh", "-c", kBothStreams}, capture(c.out, c.err));
    ASSERT_TRUE(r.started) << r.startError;
    EXPECT_EQ(r.output, c.want);
    EXPECT_EQ(r.exitStatus, 0);
  }
}

// Runs `body` with our standard output sent to a file and returns what arrived there.
template <class Body>
std::string ownStdoutDuring(Body body) {
  char path[] = "/tmp/qc-process-test-XXXXXX";
  int file = ::mkstemp(path);
  EXPECT_GE(file, 0);
  fflush(stdout);
  int saved = ::dup(STDOUT_FILENO);
  ::dup2(file, STDOUT_FILENO);
  body();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(file);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  ::unlink(path);
  return text.str();
}

TEST(RunProcess, ProgramGetsOnlyTheStandardDescriptors) {
  // A descriptor of ours without close-on-exec, as a library's socket may be.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  const std::string script = "ls /proc/$$/fd";  // the shell's own, run with -c: no script file open
  for (StreamMode in : {StreamMode::Discard, StreamMode::Capture}) {
    ProcessResult r = RunProcess({"sh", "-c", script}, capture(StreamMode::Capture, StreamMode::Capture, in, "x"));
    ASSERT_TRUE(r.started) << r.startError;
    EXPECT_EQ(r.output, "0\n1\n2\n");
  }
  ::close(leaky);
}

TEST(RunProcess, StandardErrorJoinsOurStandardOutput) {
  ProcessResult captured;
  std::string ours = ownStdoutDuring([&] {
    captured = RunProcess({"sh", "-c", kBothStreams}, capture(StreamMode::Capture, StreamMode::ToStdout));
  });
  EXPECT_EQ(captured.output, "out\n");
  EXPECT_EQ(ours, "err\n");

  ProcessResult inherited;
  ours = ownStdoutDuring([&] {
    inherited = RunProcess({"sh", "-c", kBothStreams}, capture(StreamMode::Inherit, StreamMode::ToStdout));
  });
  EXPECT_EQ(inherited.output, "");
  EXPECT_EQ(ours, "out\nerr\n");
}

TEST(RunProcess, FeedsStandardInput) {
  ProcessResult r =
      RunProcess({"cat"}, capture(StreamMode::Capture, StreamMode::Capture, StreamMode::Capture, "secret|org\n"));
  EXPECT_EQ(r.output, "secret|org\n");

  // An empty text is an immediately closed input, not an inherited one.
  r = RunProcess({"cat"}, capture(StreamMode::Capture, StreamMode::Capture, StreamMode::Capture, ""));
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.exitStatus, 0);
}

// The caller's work runs once the program is running and before the exchange with it: the
// program still gets its whole input and gives its whole output. A program that never
// started leaves the work undone.
TEST(RunProcess, WorkWhileRunningHappensOnceBetweenStartAndExchange) {
  int calls = 0;
  ProcessOptions options = capture(StreamMode::Capture, StreamMode::Capture, StreamMode::Capture, "fed\n");
  options.whileRunning = [&] { ++calls; };
  ProcessResult r = RunProcess({"sh", "-c", "read line; echo \"got $line\""}, options);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r.output, "got fed\n");
  EXPECT_EQ(r.exitStatus, 0);

  r = RunProcess({"qc-no-such-program-here"}, options);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(calls, 1);
}

TEST(RunProcess, LargeInputAndOutputDoNotDeadlock) {
  std::string big(1 << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 61) big[i] = '\n';
  ProcessResult r = RunProcess({"cat"}, capture(StreamMode::Capture, StreamMode::Discard, StreamMode::Capture, big));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(r.output == big) << "got " << r.output.size() << " bytes";
}

TEST(RunProcess, ChildThatIgnoresItsInputDoesNotHurtUs) {
  std::string big(1 << 20, 'x');
  ProcessResult r = RunProcess({"true"}, capture(StreamMode::Capture, StreamMode::Capture, StreamMode::Capture, big));
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitStatus, 0);
}

TEST(RunProcess, ProgramOutlivingItsTimeLimitIsKilledWithItsOutputSoFarKept) {
  struct Case {
    const char* script;
    bool timedOut;
    int status;
    const char* output;
  } cases[] = {
      {"echo early; exec sleep 30", true, 128 + 9, "early\n"},
      // The program's own child keeps the output open: the limit still ends the wait.
      {"echo early; sleep 5; echo late", true, 128 + 9, "early\n"},
      // Output closed early, still running: the wait for its end is limited too.
      {"exec >/dev/null; exec sleep 30", true, 128 + 9, ""},
      {"echo quick", false, 0, "quick\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ProcessOptions options = capture(StreamMode::Capture, StreamMode::Discard);
    options.timeLimit = std::chrono::milliseconds(300);
    ProcessResult r = RunProcess({"sh", "-c", c.script}, options);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.timedOut, c.timedOut);
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_EQ(r.output, c.output);
  }
}

TEST(RunProcess, ReportsExitStatusAndSignals) {
  struct Case {
    std::string script;
    int want;
    int signal;
  };
  // A program that exits with 143 is told apart from one ended by SIGTERM.
  const Case cases[] = {{"exit 0", 0, 0},     {"exit 1", 1, 0},     {"exit 3", 3, 0},
                        {"exit 255", 255, 0}, {"exit 143", 143, 0}, {"kill -TERM $$", 128 + 15, 15}};
  for (const Case& c : cases) {
    ProcessResult r = RunProcess({"sh", "-c", c.script}, capture(StreamMode::Discard, StreamMode::Discard));
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitStatus, c.want) << c.script;
    EXPECT_EQ(r.signal, c.signal) << c.script;
  }
}

// Output up to the capture limit is kept whole; a program that writes more, even without end,
// is stopped and its output's start kept.
TEST(RunProcess, CaptureLimitBoundsTheOutputKept) {
  struct Case {
    const char* script;
    size_t limit;
    std::string output;
    bool cut;
  } cases[] = {
      {"printf 12345", 5, "12345", false},
      {"printf 123456", 5, "12345", true},
      {"printf 123456", 0, "123456", false},
      {"trap '' PIPE; while :; do echo 1234; done", 5, "1234\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ProcessOptions options = capture(StreamMode::Capture, StreamMode::Discard);
    options.captureLimit = c.limit;
    ProcessResult r = RunProcess({"sh", "-c", c.script}, options);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.outputCut, c.cut);
  }
}

// A directory of our own put in front of PATH for one test.
class PathFixture : public testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/qc-path-test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    fs::remove_all(dir_);
  }
  std::string write(const std::string& name, const std::string& body, fs::perms perms) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << body;
    fs::permissions(path, perms);
    return path;
  }
  std::string dir_, oldPath_;
};

TEST_F(PathFixture, FindsProgramsOnPath) {
  std::string script = write("qc-probe", "#!/bin/sh\necho probe \"$@\"\n", fs::perms(0755));
  EXPECT_TRUE(FindOnPath("qc-probe"));
  EXPECT_EQ(LookPath("qc-probe").value, script);
  ProcessResult r = RunProcess({"qc-probe", "x"}, capture(StreamMode::Capture, StreamMode::Capture));
  EXPECT_EQ(r.output, "probe x\n");
}

TEST_F(PathFixture, MissingProgramIsAStartFailure) {
  EXPECT_FALSE(FindOnPath("qc-no-such-program"));
  ProcessResult r = RunProcess({"qc-no-such-program"}, capture(StreamMode::Capture, StreamMode::Capture));
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.startError, "exec: \"qc-no-such-program\": executable file not found in $PATH");
  EXPECT_EQ(LookPath("qc-no-such-program").error->message, r.startError);
}

TEST_F(PathFixture, NonExecutableFilesAndDirectoriesAreSkipped) {
  write("qc-plain", "#!/bin/sh\necho no\n", fs::perms(0644));
  fs::create_directory(dir_ + "/qc-dir");
  EXPECT_FALSE(FindOnPath("qc-plain"));
  EXPECT_FALSE(FindOnPath("qc-dir"));

  std::string plain = dir_ + "/qc-plain";
  ProcessResult r = RunProcess({plain}, capture(StreamMode::Capture, StreamMode::Capture));
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.startError, "exec: \"" + plain + "\": Permission denied");
}

TEST_F(PathFixture, RelativePathEntriesAreNotSearched) {
  write("qc-here", "#!/bin/sh\necho here\n", fs::perms(0755));
  std::string cwd = fs::current_path();
  fs::current_path(dir_);
  ::setenv("PATH", (":.:" + oldPath_).c_str(), 1);
  bool found = FindOnPath("qc-here");
  fs::current_path(cwd);
  EXPECT_FALSE(found);
}

}  // namespace
}  // namespace qc
