#include "agent/body_frames.h"

#include <chrono>
#include <system_error>

#include "agent/agent_protocol.h"

namespace qc {
namespace {

constexpr size_t kHeader = 5;  // a frame's type and length
// How long the writer lets pieces gather before it writes a frame that is not yet half full: a
// steady stream fills it sooner, and a reply that pauses is passed on after this.
constexpr std::chrono::microseconds kGather{1000};

}  // namespace

BodyFrameWriter::BodyFrameWriter(LocalConnection& client, size_t largest) : client_(client), largest_(largest) {}

BodyFrameWriter::~BodyFrameWriter() { (void)Finish(); }

size_t BodyFrameWriter::half() const { return kHeader + largest_ / 2; }

bool BodyFrameWriter::Add(std::string_view piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (failed_ || finishing_) return false;
  if (!thread_.joinable() && !threadless_) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      threadless_ = true;
    }
  }
  if (threadless_) {
    // Each piece is written here, as a frame of its own.
    lock.unlock();
    const bool written = client_.WriteAll(FrameText('B', piece));
    lock.lock();
    failed_ = failed_ || !written;
    return written;
  }
  if (!waiting_.empty() && waiting_.size() + piece.size() > largest_ + kHeader) {
    adderWaits_ = true;
    room_.wait(lock, [&] { return failed_ || waiting_.empty(); });
    adderWaits_ = false;
  }
  if (failed_) return false;
  const bool first = waiting_.empty();
  if (first) waiting_.assign(kHeader, '\0');
  const bool wasHalf = waiting_.size() >= half();
  waiting_ += piece;
  // The writer waits for a first piece, then for half a frame or its gathering time; it is
  // woken only then, not for every piece.
  const bool wake = writerWaits_ && (first || (!wasHalf && waiting_.size() >= half()));
  lock.unlock();
  if (wake) filled_.notify_one();
  return true;
}

void BodyFrameWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    writerWaits_ = true;
    filled_.wait(lock, [&] { return !waiting_.empty() || finishing_; });
    if (!waiting_.empty()) filled_.wait_for(lock, kGather, [&] { return finishing_ || waiting_.size() >= half(); });
    writerWaits_ = false;
    if (waiting_.empty()) return;
    // The two buffers change places: each keeps its room, so the memory held stays steady.
    writing_.swap(waiting_);
    const bool wake = adderWaits_;
    lock.unlock();
    if (wake) room_.notify_one();
    PutFrameHeader(writing_.data(), 'B', writing_.size() - kHeader);
    const bool written = client_.WriteAll(writing_);
    writing_.clear();
    lock.lock();
    if (!written) {
      failed_ = true;
      lock.unlock();
      room_.notify_one();
      return;
    }
  }
}

bool BodyFrameWriter::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  filled_.notify_one();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return !failed_;
}

}  // namespace qc
