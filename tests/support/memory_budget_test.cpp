// The memory budget of a reply: spending stops at the limit, what is given back can be spent
// again, and a reply's limit follows its size.
#include "support/memory_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/failure.h"

namespace qc {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

TEST(MemoryBudget, SpendsUpToTheLimitAndAgainWhatIsGivenBack) {
  MemoryBudget budget(100);
  EXPECT_TRUE(budget.TrySpend(60));
  EXPECT_FALSE(budget.TrySpend(41));
  EXPECT_EQ(budget.spent(), 60u);  // a refused spending spends nothing
  EXPECT_TRUE(budget.TrySpend(40));
  EXPECT_FALSE(budget.TrySpend(1));
  budget.GiveBack(30);
  EXPECT_TRUE(budget.TrySpend(30));
  EXPECT_FALSE(budget.TrySpend(SIZE_MAX));  // no wrapping around
  budget.GiveBack(1000);                    // never below nothing
  EXPECT_EQ(budget.spent(), 0u);
}

TEST(MemoryBudget, SpendingBeyondTheLimitIsTheCommandFailureOfACostlyReply) {
  MemoryBudget budget(10);
  budget.Spend(10);
  try {
    budget.Spend(1);
    FAIL() << "no failure";
  } catch (const CommandFailure& failure) {
    EXPECT_TRUE(failure.leadsWithFailed());
    EXPECT_EQ(failure.status(), 1);
    EXPECT_EQ(failure.message(), kReplyTooCostly);
  }
}

TEST(MemoryBudget, AReplysLimitIsThreeTimesItsSizeAnd32MiB) {
  EXPECT_EQ(MemoryBudget::ForReply(0).limit(), 32 * kMiB);
  EXPECT_EQ(MemoryBudget::ForReply(64 * kMiB).limit(), 224 * kMiB);
  EXPECT_GE(MemoryBudget::ForReply(SIZE_MAX).limit(), SIZE_MAX / 2);  // bounded, not wrapped around
}

TEST(MemoryBudget, TextsCostTheirObjectsAndTheBuffersOfLongOnes) {
  const std::string shortText = "abc", longText(1000, 'x');
  EXPECT_EQ(TextCost(shortText), sizeof(std::string));
  EXPECT_GT(TextCost(longText), sizeof(std::string) + longText.size());
  const std::vector<std::string> row = {shortText, longText};
  EXPECT_GT(TextsCost(row), TextCost(shortText) + TextCost(longText) + sizeof(row));
}

}  // namespace
}  // namespace qc
