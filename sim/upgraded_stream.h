// The reply to a request the Docker CLI upgrades to a raw stream (attach, exec start): status
// 101 with "Upgrade: tcp", then the container's output as the engine frames it, then the end
// of the connection, which tells the Docker CLI that the output is complete.
#pragma once

#include <string>

#include "route_kit.h"

namespace qc::sim {

// Frames `text` as the engine sends output without a terminal: one byte naming the stream
// (1 standard output, 2 standard error), three zero bytes, the length big-endian, the bytes.
std::string MultiplexedFrame(int stream, const std::string& text);

// Answers `c` with 101 Switching Protocols and `output`: raw bytes when the container has a
// terminal (Content-Type application/vnd.docker.raw-stream), else already framed
// (application/vnd.docker.multiplexed-stream). The connection ends after it.
void ReplyUpgradedStream(Call& c, std::string output, bool tty);

}  // namespace qc::sim
