// The agent passing a reply's body on to a command: pieces as the service sends them, joined
// into body frames by a writer thread of its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "agent/agent_socket.h"

namespace qc {

// While one frame is being written, the pieces that arrive meanwhile are joined into the next
// one, up to `largest` bytes. A command that reads as fast as the service sends still gets
// each piece at once; one that reads slower gets fewer, larger frames and makes fewer system
// calls for the same bytes. At most two frames' worth of bytes are held.
class BodyFrameWriter {
 public:
  BodyFrameWriter(LocalConnection& client, size_t largest);
  // Finishes, when Finish was not called.
  ~BodyFrameWriter();
  BodyFrameWriter(const BodyFrameWriter&) = delete;
  BodyFrameWriter& operator=(const BodyFrameWriter&) = delete;

  // Hands a piece on; waits while a full frame waits. False once a write to the command has
  // failed (it is gone), and nothing more is written.
  bool Add(std::string_view piece);
  // Writes what waits and ends the writer thread; whether every piece was written.
  bool Finish();

 private:
  void run();
  // The size (header included) at which a frame is written without waiting to gather more.
  size_t half() const;

  LocalConnection& client_;
  const size_t largest_;
  std::mutex mutex_;
  std::condition_variable filled_;  // the writer waits for pieces
  std::condition_variable room_;    // the adder waits for a full frame to be taken
  std::string waiting_;             // a frame being filled: its header's room, then the pieces
  std::string writing_;             // the frame being written, outside the lock
  bool finishing_ = false, failed_ = false;
  bool threadless_ = false;  // no writer thread could be started: pieces are written as they come
  bool writerWaits_ = false, adderWaits_ = false;
  std::thread thread_;
};

}  // namespace qc
