// A reply's body passed on by the agent's frame writer over a real socket pair: every byte
// arrives once and in order, pieces join into larger frames while the reader lags, and a
// command that is gone stops the writer instead of hanging it.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "agent/agent_protocol.h"
#include "agent/agent_socket.h"
#include "agent/body_frames.h"

namespace qc {
namespace {

using std::chrono::milliseconds;

struct Pair {
  LocalConnection agent, command;
  Pair() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    agent = LocalConnection(ends[0]);
    command = LocalConnection(ends[1]);
  }
};

// Reads body frames until the connection ends; their payloads, in order.
std::vector<std::string> readFrames(LocalConnection& from) {
  std::vector<std::string> payloads;
  for (;;) {
    FrameRead read = ReadFrame(from, milliseconds(10'000));
    if (read.status != LocalConnection::Read::kData) break;
    EXPECT_EQ(read.frame.type, 'B');
    payloads.push_back(std::move(read.frame.payload));
  }
  return payloads;
}

TEST(BodyFrameWriter, EveryByteArrivesInOrderAndPiecesJoinWhileTheReaderLags) {
  constexpr size_t kLargest = 64 * 1024;
  Pair pair;
  std::vector<std::string> payloads;
  std::thread reader([&] {
    // The reader starts late: the socket fills and the pieces wait for it.
    std::this_thread::sleep_for(milliseconds(200));
    payloads = readFrames(pair.command);
  });
  std::string sent;
  size_t pieces = 0;
  {
    BodyFrameWriter writer(pair.agent, kLargest);
    for (; sent.size() < 4 * 1024 * 1024; ++pieces) {
      // Pieces of uneven sizes, each with its own bytes.
      std::string piece(1 + (pieces * 7919) % 16'384, static_cast<char>('a' + pieces % 26));
      ASSERT_TRUE(writer.Add(piece));
      sent += piece;
    }
    EXPECT_TRUE(writer.Finish());
  }
  pair.agent.Close();
  reader.join();
  std::string received;
  for (const std::string& payload : payloads) {
    EXPECT_LE(payload.size(), kLargest);
    received += payload;
  }
  EXPECT_EQ(received, sent);
  EXPECT_LT(payloads.size(), pieces / 2) << "pieces were not joined";
}

TEST(BodyFrameWriter, ALonePieceIsPassedOnAsItIs) {
  Pair pair;
  {
    BodyFrameWriter writer(pair.agent, 64 * 1024);
    ASSERT_TRUE(writer.Add("{\"Id\": \"c1\"}"));
    EXPECT_TRUE(writer.Finish());
  }
  pair.agent.Close();
  EXPECT_EQ(readFrames(pair.command), std::vector<std::string>{"{\"Id\": \"c1\"}"});
}

TEST(BodyFrameWriter, ACommandThatIsGoneEndsTheWriting) {
  Pair pair;
  pair.command.Close();
  BodyFrameWriter writer(pair.agent, 64 * 1024);
  const std::string piece(16'384, 'x');
  bool refused = false;
  // A write to the closed end fails; from then on every piece is refused.
  for (int i = 0; i < 10'000 && !refused; ++i) refused = !writer.Add(piece);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(writer.Add(piece));
  EXPECT_FALSE(writer.Finish());
}

}  // namespace
}  // namespace qc
