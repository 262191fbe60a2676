// Replies and outputs without end: a reply read whole stops at its bound, a log is written out
// as it arrives, and the version file's fetch is read only so far.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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
  RunResult r = world.runProgram({"/bin/sh", "-c", "\"$0\" logs web-1 | head -c 100000", QC_BIN});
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

}  // namespace
}  // namespace e2e
