// The memory that reading one reply may take beyond its own bytes: the documents, records,
// rows and lines made of it. Each is costed from its parts as it is made and spent from the
// reply's budget; what is let go of is given back. A reply whose reading would go beyond its
// budget is refused instead of read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qc {

// What the user is told, after "FAILED", of a reply that its budget does not cover.
extern const char* const kReplyTooCostly;

class MemoryBudget {
 public:
  explicit MemoryBudget(size_t limit) : limit_(limit) {}

  // The budget of a reply of `size` bytes: three times its size and 32 MiB, so that the reply
  // and what is made of it stay within four times its size and 32 MiB.
  static MemoryBudget ForReply(size_t size);

  // Spends `bytes`; false, with nothing spent, when that would go beyond the limit.
  bool TrySpend(size_t bytes);
  // Spends `bytes` or raises the command failure kReplyTooCostly.
  void Spend(size_t bytes);
  // Gives back what was spent on something let go of.
  void GiveBack(size_t bytes);

  size_t spent() const { return spent_; }
  size_t limit() const { return limit_; }

 private:
  size_t limit_;
  size_t spent_ = 0;
};

// The command failure of a reply beyond its budget.
[[noreturn]] void FailReplyTooCostly();

// The memory a kept text takes: its object, and its own buffer when it does not fit inside.
size_t TextCost(const std::string& text);
// Of a list of texts kept in a list (a table's row): its place there, in a list that grows by
// doubling, its buffer and each text.
size_t TextsCost(const std::vector<std::string>& texts);

}  // namespace qc
