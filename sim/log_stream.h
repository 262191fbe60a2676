// The logs route's reply: a container's log sent in pieces as the connection takes them, never
// copied whole, so a log of gigabytes costs the simulator a piece's memory.
#pragma once

#include "route_kit.h"

namespace qc::sim {

// Answers GET /containers/<ref>/logs[?stderr] of `c`: 404 with a text line when no container
// matches, else 200 and the log. A small log is answered whole (a fault that cuts a body acts
// on it); a larger one is streamed, each piece read under the store's lock by the container's id.
void ReplyLog(Call& c, const std::string& ref, bool wantStderr);

// A made-up log of `size` bytes (Container::generatedStdoutBytes): numbered lines of one length,
// any piece of it computed from its offset alone. The bytes [offset, offset + length).
std::string GeneratedLogPiece(size_t offset, size_t length);

}  // namespace qc::sim
