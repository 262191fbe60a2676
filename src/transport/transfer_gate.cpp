/*
 * Hands one decision from the caller's thread to the transfer's, with a single mutex guarding the
 * state, the waiting time and the wake function. The state leaves Held once and then stays, so the
 * first of Open and Close wins.
 */
#include "transport/transfer_gate.h"

#include <utility>

namespace qc {

void TransferGate::Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ != State::Held) return;
  state_ = State::Opened;
  changed_.notify_all();
}

void TransferGate::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ != State::Held) return;
  state_ = State::Closed;
  changed_.notify_all();
  // Under the lock: the transfer clears its wake before the handle it wakes goes away.
  if (wake_) wake_();
}

std::optional<TransferGate::Clock::time_point> TransferGate::WaitingSince() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waitingSince_;
}

bool TransferGate::WaitToSend() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!waitingSince_) waitingSince_ = Clock::now();
  // The state is tested before sleeping, so a decision made before the connection stood is seen at
  // once.
  changed_.wait(lock, [this] { return state_ != State::Held; });
  return state_ == State::Opened;
}

bool TransferGate::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ == State::Closed;
}

void TransferGate::SetWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(mutex_);
  wake_ = std::move(wake);
}

}  // namespace qc
