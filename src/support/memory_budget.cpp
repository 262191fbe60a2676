#include "support/memory_budget.h"

#include "support/failure.h"

namespace qc {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// What the allocator adds to every block it hands out: its header, and the rounding up.
constexpr size_t kBlockOverhead = 16;

// The longest text a std::string keeps inside its own object, without a buffer of its own.
const size_t kInlineText = std::string().capacity();

}  // namespace

const char* const kReplyTooCostly =
    "the reply would take more than 4 times its size and 32 MiB of memory to read, the most that is spent on "
    "one reply";

MemoryBudget MemoryBudget::ForReply(size_t size) {
  // Beyond any real reply, a reply is bounded too: the limit never wraps around.
  const size_t most = (SIZE_MAX - 32 * kMiB) / 3;
  return MemoryBudget((size < most ? size : most) * 3 + 32 * kMiB);
}

bool MemoryBudget::TrySpend(size_t bytes) {
  if (bytes > limit_ - spent_) return false;
  spent_ += bytes;
  return true;
}

void MemoryBudget::Spend(size_t bytes) {
  if (!TrySpend(bytes)) FailReplyTooCostly();
}

void MemoryBudget::GiveBack(size_t bytes) { spent_ -= bytes < spent_ ? bytes : spent_; }

void FailReplyTooCostly() { throw CommandFailure::Failed(kReplyTooCostly); }

size_t TextCost(const std::string& text) {
  size_t cost = sizeof(std::string);
  if (text.size() > kInlineText) cost += text.size() + 1 + kBlockOverhead;
  return cost;
}

size_t TextsCost(const std::vector<std::string>& texts) {
  size_t cost = 2 * sizeof(std::vector<std::string>) + kBlockOverhead;
  for (const std::string& text : texts) cost += TextCost(text);
  return cost;
}

}  // namespace qc
