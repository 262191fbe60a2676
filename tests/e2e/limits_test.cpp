// Replies and outputs without end: a reply read whole stops at its bound, a log is written out
// as it arrives, and the version file's fetch is read only so far.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "raw_service.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class Limits : public RawServiceWorld {};

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";

// One chunk of 16 KiB of log lines.
std::string logChunk() {
  std::string lines;
  while (lines.size() < 0x4000) lines += "line " + std::to_string(lines.size()) + "\n";
  lines.resize(0x4000);
  return "4000\r\n" + lines + "\r\n";
}

TEST_F(Limits, EndlessReplyReadWholeStopsAtItsBound) {
  auto server = serve(kChunkedHead, 8443, logChunk());
  RunResult r = world.run({"volume", "list"});
  EXPECT_EQ(r.out,
            "FAILED\nGET https://127.0.0.1:8443/v3/volumes/json: the reply is larger than 64 MiB, the most that is "
            "read\n");
  EXPECT_EQ(r.status, 1);
}

// The same bytes in the same order as the reply (controls included, standard output not being
// a terminal), then the line break and the empty line.
TEST_F(Limits, LogIsWrittenOutWhole) {
  std::string log;
  for (int i = 0; log.size() < (3 << 20); ++i) log += "entry " + std::to_string(i) + " \x1b[1mbold\x1b[0m\r\n";
  auto server = serve("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(log.size()) + "\r\n\r\n" + log);
  RunResult r = world.run({"logs", "web-1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == log + "\n\n") << r.out.size() << " bytes instead of " << log.size() + 2;
}

// A log without end reaches a reader that takes only its start, long before any bound, and the
// plug-in stops when the reader has gone.
TEST_F(Limits, EndlessLogIsWrittenOutAsItArrives) {
  E2E_SKIP_ON_WINDOWS_BUILD("an output pipe that a shell closes under the POSIX program (SIGPIPE)");
  const std::string chunk = logChunk();
  const std::string body = chunk.substr(6, 0x4000);
  auto server = serve(kChunkedHead, 8443, chunk);
  RunResult r = world.runProgram({"/bin/sh", "-c", "\"$0\" logs web-1 | head -c 100000", PosixPlugin()});
  std::string expected;
  while (expected.size() < 100000) expected += body;
  expected.resize(100000);
  EXPECT_TRUE(r.out == expected) << r.out.substr(0, 300);
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err, Not(HasSubstr("harness: killed")));
}

// A fetch of the version file that prints without end leaves the build unknown, which counts
// as current: info ends normally without an update notice.
TEST_F(Limits, EndlessVersionFileIsReadOnlySoFar) {
  world.addScript("curl", "trap '' PIPE\nwhile :; do echo 999999999; done\n");
  auto server = serve("HTTP/1.1 500 Down\r\nContent-Length: 4\r\n\r\ndown");
  RunResult r = world.run({"info"});
  EXPECT_THAT(r.out, Not(HasSubstr("is available for you to install")));
  EXPECT_THAT(r.out, HasSubstr("FAILED\n\ndown\n\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, Not(HasSubstr("harness: killed")));
}

const std::string kTooCostly =
    "FAILED\nthe reply would take more than 4 times its size and 32 MiB of memory to read, the most that is spent "
    "on one reply\n";

// A reply of 200 with `body`, every time it is asked for.
std::string okReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// A list of copies of `element` of close to 16 MiB: when each element becomes a record, a row
// or a line, several GiB.
std::string costlyList(const std::string& element) {
  const size_t copies = ((size_t{16} << 20) - 64) / (element.size() + 1);
  std::string body;
  body.reserve(copies * (element.size() + 1) + 1);
  body += '[';
  for (size_t i = 0; i < copies; ++i) (body += element) += ',';
  body.back() = ']';
  return body;
}

class CostlyReplies : public Limits {
 protected:
  // Runs the plug-in with `args` in an address space of at most 1 GiB.
  RunResult runWithin1GiB(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -v 1048576 && exec \"$0\" \"$@\"", PosixPlugin()};
    argv.insert(argv.end(), args.begin(), args.end());
    return world.runProgram(argv, env());
  }
};

// Replies within the bound of tiny elements that each become a record, a row or a line: each
// is refused within the memory its size allows, never ending the process by a signal.
TEST_F(CostlyReplies, ListsOfTinyElementsAreRefusedWithinTheirMemory) {
  E2E_SKIP_ON_WINDOWS_BUILD("an address-space limit (ulimit -v) on a POSIX process");
  if (PluginSanitized()) GTEST_SKIP() << "the sanitizers need more address space than the limit";
  const struct {
    std::vector<std::string> args;
    std::string element;
    std::string out;  // what the run prints after the lines of the requests before it
  } cases[] = {
      {{"group", "list"}, "[]", kTooCostly},
      {{"group", "instances", "web"}, "{}", kTooCostly},
      {{"ip", "list"}, "1", kTooCostly},
      // The system messages come last: every other reply of info reads.
      {{"info"}, "1", kTooCostly},
  };
  for (const auto& c : cases) {
    auto server = serve(okReply(costlyList(c.element)));
    RunResult r = runWithin1GiB(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0] << "\n" << r.err.substr(0, 2000);
    EXPECT_TRUE(r.out.size() >= c.out.size() && r.out.compare(r.out.size() - c.out.size(), c.out.size(), c.out) == 0)
        << c.args[0] << ": " << r.out.substr(0, 2000);
  }
}

// A list whose records print as they are read keeps nothing of them: a line each, in order.
TEST_F(CostlyReplies, VolumeNamesArePrintedAsTheyAreRead) {
  E2E_SKIP_ON_WINDOWS_BUILD("an address-space limit (ulimit -v) on a POSIX process");
  if (PluginSanitized()) GTEST_SKIP() << "the sanitizers need more address space than the limit";
  std::string body = "[";
  for (int i = 0; i < 200000; ++i) body += "{},";
  body += "{\"volName\":\"last\"}]";
  auto server = serve(okReply(body));
  RunResult r = runWithin1GiB({"volume", "list"});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_TRUE(r.out == std::string(200000, '\n') + "last\n") << r.out.size() << " bytes";
}

// A large reply of real records reads whole within the same limit.
TEST_F(CostlyReplies, ALargeReplyOfRealGroupsIsListedWhole) {
  E2E_SKIP_ON_WINDOWS_BUILD("an address-space limit (ulimit -v) on a POSIX process");
  if (PluginSanitized()) GTEST_SKIP() << "the sanitizers need more address space than the limit";
  constexpr int kGroups = 50000;
  std::string body = "[";
  for (int i = 0; i < kGroups; ++i) {
    const std::string n = std::to_string(i);
    body += (i ? "," : "") +
            ("{\"Id\":\"5f0c1d2e-7a8b-4c9d-8e1f-" + std::string(12 - n.size(), '0') + n + "\",\"Name\":\"group-" + n +
             "\",\"Status\":\"CREATE_COMPLETE\",\"Creation_time\":\"2024-05-01T10:00:00Z\","
             "\"Updated_time\":\"2024-05-02T11:30:00Z\",\"Port\":8080,\"Routes\":\"group-" +
             n + ".apps.example.net\",\"Memory\":256,\"Autorecovery\":\"true\"}");
  }
  body += "]";
  auto server = serve(okReply(body));
  RunResult r = runWithin1GiB({"group", "list"});
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000) << r.err.substr(0, 2000);
  const size_t lines = static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
  EXPECT_EQ(lines, kGroups + 1u);
  EXPECT_THAT(r.out, HasSubstr("5f0c1d2e-7a8b-4c9d-8e1f-000000049999   group-49999   CREATE_COMPLETE   "
                               "2024-05-01T10:00:00Z   2024-05-02T11:30:00Z   8080   \n"));
}

// `count` copies of `text`.
std::string repeated(const std::string& text, size_t count) {
  std::string out;
  out.reserve(text.size() * count);
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

// One huge text read whole and shown: the reply, what is kept of it and what is written of it
// stay within 4 times the reply's size and 32 MiB at the peak of the whole process, also on a
// terminal, where each control character is shown up to six times as long. The peak is the one
// /usr/bin/time reports of the plug-in: a process it forks, whose count starts from its own small
// size (a program this test starts directly shares the test's memory until it runs, and the
// system counts the test's peak as its own).
TEST_F(CostlyReplies, OneHugeTextIsShownWithinItsBound) {
  E2E_SKIP_ON_WINDOWS_BUILD("the peak resident memory of a POSIX process");
  if (PluginSanitized()) GTEST_SKIP() << "the sanitizers take memory of their own beside every allocation";
  const std::string timeProgram = "/usr/bin/time";
  ASSERT_EQ(::access(timeProgram.c_str(), X_OK), 0) << timeProgram << " measures the peak; install it";
  constexpr size_t kMiB = size_t{1} << 20;
  const std::string letters(60 * kMiB, 'v');
  const struct {
    std::vector<std::string> args;
    std::string body;
    bool onTerminal;
    std::string out;
  } cases[] = {
      {{"volume", "list"}, "[{\"volName\":\"" + letters + "\"}]", false, letters + "\n"},
      // 30 MiB of the two-byte control U+0085: 60 MiB of reply, 180 MiB shown.
      {{"volume", "list"},
       "[{\"volName\":\"" + repeated("\xc2\x85", 30 * kMiB) + "\"}]",
       true,
       repeated("\\u0085", 30 * kMiB) + "\n"},
      // 48 MiB of controls, 192 MiB shown: a terminal takes that in time on a busy machine.
      {{"group", "inspect", "web"}, std::string(48 * kMiB, '\x01'), true, repeated("\\x01", 48 * kMiB) + "\n"},
      // Escaped a piece at a time: a sequence that a piece's end splits is shown whole.
      {{"volume", "inspect", "v"}, "x" + repeated("\xc2\x85", 50000), true, "x" + repeated("\\u0085", 50000) + "\n"},
  };
  const std::string peakFile = world.root() + "/peak-rss";
  std::map<std::string, std::string> runEnv = world.baseEnv();
  for (const auto& [name, value] : env()) runEnv[name] = value;
  for (const auto& c : cases) {
    auto server = serve(okReply(c.body));
    std::vector<std::string> argv = {timeProgram, "-q", "-f", "%M", "-o", peakFile, PosixPlugin()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = SpawnAndCollect(argv, runEnv, "", c.onTerminal);
    const std::string what = c.args[0] + " " + c.args[1] + (c.onTerminal ? " on a terminal" : "");
    EXPECT_EQ(r.status, 0) << what << "\n" << r.out.substr(0, 300) << r.err.substr(0, 2000);
    EXPECT_TRUE(r.out == c.out) << what << ": " << r.out.size() << " bytes instead of " << c.out.size();
    const long peakKiB = std::strtol(world.readFile(peakFile).c_str(), nullptr, 10);
    const long boundKiB = static_cast<long>((4 * c.body.size() + 32 * kMiB) / 1024);
    EXPECT_GT(peakKiB, 0) << what;
    EXPECT_LE(peakKiB, boundKiB) << what << ": a peak of " << peakKiB / 1024 << " MiB";
  }
}

}  // namespace
}  // namespace e2e
