// Replies nested far deeper than any real one: every reader refuses or ignores them the way
// it treats any other undecodable body, without exhausting the stack.
#include <gtest/gtest.h>

#include <string>

#include "commands/group_records.h"
#include "commands/info_replies.h"

namespace qc {
namespace {

std::string deepList(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(DeepReply, ReadersTreatItAsAnUndecodableBody) {
  const std::string deep = deepList(200000);

  auto instances = DecodeInstances("[{\"Group\":{\"Id\":" + deep + "}}]");
  ASSERT_TRUE(instances.error.has_value());
  EXPECT_EQ(instances.error->message, "exceeded max depth");

  auto created = DecodeCreateInfo("{\"Id\":\"x\",\"Warnings\":[" + deep + "]}");
  ASSERT_TRUE(created.error.has_value());
  EXPECT_EQ(created.error->message, "exceeded max depth");

  MemoryBudget budget = MemoryBudget::ForReply(deep.size());
  size_t groups = 0;
  ForEachGroup(deep, budget, [&](const GroupInfo&) { ++groups; });
  EXPECT_EQ(groups, 0u);
  const std::vector<InfoValue> usage = UsageLines("{\"Limits\":{\"containers\":4,\"x\":" + deep + "}}");
  EXPECT_EQ(usage.size(), 9u);
  for (const InfoValue& line : usage) EXPECT_EQ(line.value, "0") << line.title;
  EXPECT_EQ(BoundAddressCount("[{\"Bindings\":{\"ContainerId\":\"c\"}}," + deep + "]"), "0");
  EXPECT_EQ(NamespaceText("{\"namespace\":\"ns\",\"x\":" + deep + "}"), "");
}

TEST(DeepReply, NestingUpToTheLimitStillReads) {
  // The create reply's warning list is one level, so 9999 more levels fit.
  auto created = DecodeCreateInfo("{\"Id\":\"x\",\"Warnings\":[" + deepList(9998) + "]}");
  ASSERT_FALSE(created.error.has_value()) << created.error->message;
  ASSERT_EQ(created.value.Warnings.size(), 1u);
  EXPECT_EQ(WarningText(created.value.Warnings[0]), deepList(9998));
}

}  // namespace
}  // namespace qc
