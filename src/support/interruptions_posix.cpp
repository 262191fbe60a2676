// Deferred interruptions on POSIX: while deferred, SIGINT, SIGTERM and SIGHUP run a handler that
// only records the signal; when the deferral ends, the previous actions are put back and a
// recorded signal is raised again, so it acts as it would have on arrival.
#include "support/interruptions.h"

#include <signal.h>

#include <mutex>

namespace qc {
namespace {

constexpr int kDeferred[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kDeferred / sizeof kDeferred[0];

volatile sig_atomic_t pendingSignal = 0;

extern "C" void noteSignal(int signal) { pendingSignal = signal; }

struct DeferralState {
  std::mutex mu;
  int depth = 0;
  struct sigaction saved[kCount];
};

DeferralState& state() {
  static DeferralState s;
  return s;
}

}  // namespace

InterruptionsDeferred::InterruptionsDeferred() {
  DeferralState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.depth++ > 0) return;
  struct sigaction noting {};
  noting.sa_handler = noteSignal;
  sigemptyset(&noting.sa_mask);
  noting.sa_flags = SA_RESTART;  // a system call under way goes on instead of failing with EINTR
  for (int i = 0; i < kCount; ++i) {
    ::sigaction(kDeferred[i], nullptr, &s.saved[i]);
    // An ignored signal stays ignored; any other action is replaced until the deferral ends.
    if (s.saved[i].sa_handler != SIG_IGN) ::sigaction(kDeferred[i], &noting, nullptr);
  }
}

InterruptionsDeferred::~InterruptionsDeferred() {
  DeferralState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  if (--s.depth > 0) return;
  for (int i = 0; i < kCount; ++i) ::sigaction(kDeferred[i], &s.saved[i], nullptr);
  const int noted = pendingSignal;
  pendingSignal = 0;
  if (noted != 0) ::raise(noted);
}

}  // namespace qc
