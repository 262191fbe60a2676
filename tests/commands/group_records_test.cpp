// Lenient decoding of the group replies.
#include "commands/group_records.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

// The records the group list hands over, in order.
std::vector<GroupInfo> groupsOf(std::string_view body) {
  // The budget is made from the size of the reply and handed to the decoder, a new one for each
  // body.
  MemoryBudget budget = MemoryBudget::ForReply(body.size());
  std::vector<GroupInfo> groups;
  // Each record is copied out, so the checks do not depend on how long the callback's reference
  // stays valid.
  ForEachGroup(body, budget, [&](const GroupInfo& g) { groups.push_back(g); });
  return groups;
}

// "name", "STATUS" and "Creation_time" show keys matched without regard to case, and the unknown
// "Extra" is passed over. In the second record the text "80" is not converted to a number and the
// number 7 is not converted to text.
TEST(GroupListDecode, ReadsMembersByExactOrCaseFoldedKey) {
  auto groups = groupsOf(
      R"([{"Id":"id1","name":"web","STATUS":"CREATE_COMPLETE","Creation_time":"2016-01-01T10:00:00Z",
           "updated_time":"later","Port":8080,"Routes":"r","Extra":[1]},
          {"Id":"id2","Port":"80","Name":7}])");
  // Has to stop the test on a wrong count, because the elements are indexed below.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].ID, "id1");
  EXPECT_EQ(groups[0].Name, "web");
  EXPECT_EQ(groups[0].Status, "CREATE_COMPLETE");
  EXPECT_EQ(groups[0].CreationTime, "2016-01-01T10:00:00Z");
  EXPECT_EQ(groups[0].UpdatedTime, "later");
  EXPECT_EQ(groups[0].Port, 8080);
  EXPECT_EQ(groups[0].Routes, "r");
  // Members of another type leave their fields empty; the rest is still read.
  EXPECT_EQ(groups[1].ID, "id2");
  EXPECT_EQ(groups[1].Port, 0);
  EXPECT_EQ(groups[1].Name, "");
}

// Broken text, a lone object and a bare number all look like an empty list to the caller, which
// gets no error to tell them apart.
TEST(GroupListDecode, NeverFailsAndGivesNoRecordsForOtherShapes) {
  for (const char* body : {"", "null", "not json", "{\"Id\":\"x\"}", "[", "42"}) {
    EXPECT_TRUE(groupsOf(body).empty()) << body;
  }
  // An element that is not an object still takes its place, empty.
  auto groups = groupsOf(R"([1,{"Id":"b"}])");
  // The number 1 yields a default record, so the positions of later groups still match the reply.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].ID, "");
  EXPECT_EQ(groups[1].ID, "b");
}

// Group and NetworkSettings are records of their own, and their keys too match in any case
// ("name", "IpAddress"). Ports is a list of plain numbers here, not the single number a group has.
TEST(InstancesDecode, ReadsNestedRecordsAndPorts) {
  auto result = DecodeInstances(
      R"([{"Id":"c1","Name":"g1-0","Group":{"Id":"gid","name":"g1"},"Image":"reg/ns/app","Created":1433160189,
           "ContainerState":"Running","NetworkSettings":{"IpAddress":"172.16.0.5","PublicIpAddress":"1.2.3.4"},
           "Ports":[80,443],"Names":["/g1-0"],"Memory":256,"VCPU":4,"SizeRw":1,"SizeRootFs":2,
           "Command":"sh","ImageId":"sha","Status":"Up"}])");
  ASSERT_FALSE(result.error);
  ASSERT_EQ(result.value.size(), 1u);
  const InstanceInfo& in = result.value[0];
  EXPECT_EQ(in.ID, "c1");
  EXPECT_EQ(in.Name, "g1-0");
  EXPECT_EQ(in.Group.ID, "gid");
  EXPECT_EQ(in.Group.Name, "g1");
  EXPECT_EQ(in.Image, "reg/ns/app");
  EXPECT_EQ(in.Created, 1433160189);
  EXPECT_EQ(in.Containerstate, "Running");
  EXPECT_EQ(in.Networksettings.Ipaddress, "172.16.0.5");
  EXPECT_EQ(in.Networksettings.Publicipaddress, "1.2.3.4");
  EXPECT_EQ(in.Ports, (std::vector<int64_t>{80, 443}));
  EXPECT_EQ(in.Names, (std::vector<std::string>{"/g1-0"}));
  EXPECT_EQ(in.Memory, 256);
  EXPECT_EQ(in.Vcpu, 4);
  EXPECT_EQ(in.Sizerw, 1);
  EXPECT_EQ(in.Sizerootfs, 2);
  EXPECT_EQ(in.Command, "sh");
  EXPECT_EQ(in.Imageid, "sha");
  EXPECT_EQ(in.Status, "Up");
}

// A null reply counts as no instances, not as a failure.
TEST(InstancesDecode, EmptyForAnEmptyArrayOrNull) {
  for (const char* body : {"[]", "null", " [ ] "}) {
    auto result = DecodeInstances(body);
    EXPECT_FALSE(result.error) << body;
    EXPECT_TRUE(result.value.empty()) << body;
  }
}

// Stricter than the group list: a non-object element such as "c1" fails the whole reply, and so
// does an array cut off after a complete element. Only the presence of a message is checked, not
// its wording.
TEST(InstancesDecode, FailsWithTheDecoderMessageForOtherShapes) {
  for (const char* body : {"", "not json", "{\"Id\":\"c1\"}", "[\"c1\"]", "[{}", "17"}) {
    auto result = DecodeInstances(body);
    ASSERT_TRUE(result.error) << body;
    EXPECT_FALSE(result.error->message.empty()) << body;
  }
}

// Warnings keep their JSON type until WarningText turns them into text. A text comes back without
// quotes; other values come back as compact JSON, with < and > escaped.
TEST(CreateInfoDecode, ReadsIdAndWarningsOfAnyType) {
  auto result = DecodeCreateInfo(R"({"id":"abc","Warnings":["low quota",3,null,{"a":"<b>"}],"Other":1})");
  ASSERT_FALSE(result.error);
  EXPECT_EQ(result.value.ID, "abc");
  ASSERT_EQ(result.value.Warnings.size(), 4u);
  EXPECT_EQ(WarningText(result.value.Warnings[0]), "low quota");
  EXPECT_EQ(WarningText(result.value.Warnings[1]), "3");
  EXPECT_EQ(WarningText(result.value.Warnings[2]), "null");
  EXPECT_EQ(WarningText(result.value.Warnings[3]), R"({"a":"\u003cb\u003e"})");
}

// As with instances, null is an empty success. An array, a text or a cut-off object is an error,
// so callers must look at error before using the ID.
TEST(CreateInfoDecode, EmptyRecordForNullAndFailureForOtherShapes) {
  auto empty = DecodeCreateInfo("null");
  EXPECT_FALSE(empty.error);
  EXPECT_EQ(empty.value.ID, "");
  EXPECT_TRUE(empty.value.Warnings.empty());
  for (const char* body : {"", "[1]", "\"x\"", "{"}) EXPECT_TRUE(DecodeCreateInfo(body).error) << body;
}

}  // namespace
}  // namespace qc
