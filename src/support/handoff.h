// A one-value hand-over point without buffering: the sender waits until the receiver has
// taken what it put, a result or a command failure. The failure travels as a copy, so no
// object is shared between the two threads. The receiver can close the point when it stops
// taking, which releases a waiting sender (its value is dropped).
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "support/failure.h"

namespace qc {

template <class T>
class Handoff {
 public:
  Handoff() = default;
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;

  // Hands `value` over; returns once the receiver has taken it or the point was closed.
  void Put(T value) { offer(Outcome(std::in_place_index<0>, std::move(value))); }

  // Hands a failure over instead of a value; the receiver's Take raises it.
  void PutFailure(CommandFailure failure) { offer(Outcome(std::in_place_index<1>, std::move(failure))); }

  // Waits for the sender, then returns its value or raises its failure on this thread.
  T Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return slot_.has_value() || closed_; });
    if (!slot_) throw std::logic_error("hand-over point taken after it was closed");
    Outcome outcome = std::move(*slot_);
    slot_.reset();
    lock.unlock();
    changed_.notify_all();
    if (outcome.index() == 1) throw std::get<1>(std::move(outcome));
    return std::get<0>(std::move(outcome));
  }

  // No more taking: a sender waiting now, or putting later, returns at once.
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      slot_.reset();
    }
    changed_.notify_all();
  }

  // Whether a value or failure waits to be taken.
  bool Offered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slot_.has_value();
  }

 private:
  using Outcome = std::variant<T, CommandFailure>;

  // One sender per point: once the slot is empty again, the receiver took this outcome.
  void offer(Outcome outcome) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_) return;
    slot_.emplace(std::move(outcome));
    changed_.notify_all();
    changed_.wait(lock, [this] { return !slot_.has_value() || closed_; });
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Outcome> slot_;
  bool closed_ = false;
};

}  // namespace qc
