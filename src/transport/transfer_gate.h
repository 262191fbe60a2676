// A request held back once its connection stands: the connection is made (TCP, TLS) while the
// caller is still deciding whether the request may go, and the request goes, or the
// connection is dropped unused, when the caller says so.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace qc {

class TransferGate {
 public:
  using Clock = std::chrono::steady_clock;

  // Caller's side. Open lets the request go (at once, or as soon as its connection stands);
  // Close ends a transfer that has not been let go: unsent while it waits, at once while it
  // is still connecting. Each takes effect once; Close after Open does nothing.
  void Open();
  void Close();
  // When the connection came to stand and the request began to wait; nothing before.
  std::optional<Clock::time_point> WaitingSince() const;

  // Transfer's side. Called once the connection stands: waits for Open or Close and says
  // whether to send.
  bool WaitToSend();
  bool closed() const;
  // How a transfer still connecting is woken when the gate closes (set before it starts).
  void SetWake(std::function<void()> wake);

 private:
  enum class State { Held, Opened, Closed };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Held;
  std::optional<Clock::time_point> waitingSince_;
  std::function<void()> wake_;
};

}  // namespace qc
