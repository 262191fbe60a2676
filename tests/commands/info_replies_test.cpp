// The info command's reply readers and its line layout.
#include "commands/info_line.h"
#include "commands/info_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

// The values of the usage lines, in order.
std::vector<std::string> usageValues(const std::string& body) {
  std::vector<std::string> values;
  // Keeps only the values, so cases that vary the input need not repeat the nine titles.
  for (const InfoValue& line : UsageLines(body)) values.push_back(line.value);
  return values;
}

// Only a negative limit reads "Unlimited"; a limit of 0 is printed as 0, even with a usage of 5
// above it. The lines follow the printed order, not the order of the reply, and "AvailableSizes"
// adds none.
TEST(InfoUsage, NineValuesInPrintedOrderWithUnlimitedForNegative) {
  const std::string body = R"({"Limits":{"containers":-1,"floating_ips":2,"memory_MB":4096,"vcpu":0},
      "Usage":{"containers":3,"floating_ips":1,"memory_MB":768,"running":2,"vcpu":5},
      "AvailableSizes":[{"name":"micro"}]})";
  EXPECT_EQ(UsageLines(body), (std::vector<InfoValue>{{"Containers limit", "Unlimited"},
                                                      {"Containers usage", "3"},
                                                      {"Containers running", "2"},
                                                      {"CPU limit (cores)", "0"},
                                                      {"CPU usage (cores)", "5"},
                                                      {"Memory limit(MB)", "4096"},
                                                      {"Memory usage(MB)", "768"},
                                                      {"Floating IPs limit", "2"},
                                                      {"Floating IPs allocated", "1"}}));
}

// Nine lines are produced whatever the body is. A value of 1.5 is not cut to 1 and the text "4" is
// not converted; both count as missing.
TEST(InfoUsage, MissingOrMistypedMembersReadAsZero) {
  const std::vector<std::string> zeros(9, "0");
  const std::vector<std::string> bodies = {
      "not json",
      "",
      "[]",
      "null",
      R"({"Limits":"none","Usage":[1,2]})",
      // Fractional and text numbers do not fit the integer fields.
      R"({"Limits":{"containers":1.5,"vcpu":"4"},"Usage":{}})",
  };
  for (const auto& body : bodies) EXPECT_EQ(usageValues(body), zeros) << body;

  // Without "Limits" the four limits are 0 while the usage is shown; keys match ignoring case.
  EXPECT_EQ(usageValues(R"({"usage":{"Containers":4,"RUNNING":1,"vcpu":2,"memory_mb":64,"floating_IPs":1}})"),
            (std::vector<std::string>{"0", "4", "1", "0", "2", "0", "64", "0", "1"}));
}

struct TextCase {
  std::string body;
  std::string expected;
};

// The two separating blanks stay even when members are missing, so "3.1" alone gives "3.1" and two
// blanks, and an HTML page gives just the blanks. A numeric Version counts as missing.
TEST(InfoVersion, ThreeMembersJoinedByBlanks) {
  const std::vector<TextCase> cases = {
      {R"({"Version":"3.1","BuildId":"b7","BuildTime":"2024-05-01"})", "3.1 b7 2024-05-01"},
      {R"({"Version":"3.1"})", "3.1  "},
      {R"({"version":"x","buildid":"y","buildtime":"z"})", "x y z"},
      {R"({"Version":3})", "  "},
      {"<html>", "  "},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionText(c.body), c.expected) << c.body;
}

// A number is not turned into text, and a body that cannot be read gives the same empty result as
// one without the member.
TEST(InfoNamespace, TextMemberOrEmpty) {
  const std::vector<TextCase> cases = {
      {R"({"namespace":"team_a"})", "team_a"},
      {R"({"Namespace":"team_b","other":1})", "team_b"},
      {R"({"namespace":7})", ""},
      {"{}", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NamespaceText(c.body), c.expected) << c.body;
}

// An address counts when its ContainerId is a non-empty text. In the first case c1 and c2 count
// and the empty one does not, which gives 2. A numeric id, a null binding or an element that is no
// object is skipped, and a lone object outside an array gives 0.
TEST(InfoPublicAddresses, CountsOnlyBoundOnes) {
  const std::vector<TextCase> cases = {
      {R"([{"IpAddress":"a","Bindings":{"ContainerId":"c1"}},{"IpAddress":"b","Bindings":{"ContainerId":""}},
           {"IpAddress":"c","Bindings":{"ContainerId":"c2"}}])",
       "2"},
      {R"([{"IpAddress":"a"},{"Bindings":null},{"Bindings":{"ContainerId":5}},7])", "0"},
      {"[]", "0"},
      {R"({"IpAddress":"a","Bindings":{"ContainerId":"c1"}})", "0"},
      {"garbage", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(BoundAddressCount(c.body), c.expected) << c.body;
}

// The comparison is on the raw text, so "[ ]" prints the banner although it holds no messages, and
// so does a body that is not JSON. Each message takes one line, a missing date leaves its place
// empty, and one more newline closes the block.
TEST(InfoMessages, BannerOnlyUnlessTheBodyIsExactlyEmptyBrackets) {
  const std::string banner = "\n******************\n* SYSTEM MESSAGE *\n******************\n\n";
  const std::vector<TextCase> cases = {
      {"[]", ""},
      {"[ ]", banner + "\n"},
      {"not json", banner + "\n"},
      {R"([{"message":"Maintenance at 5%","created_date":"2024-01-02"},{"message":"second"}])",
       banner + "Maintenance at 5% || Creation Time: 2024-01-02\nsecond || Creation Time: \n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemMessages(c.body), c.expected) << c.body;
}

// "Date/Time" has 9 characters and gets 15 blanks to reach 24, then " : ". A title of 24 or more
// is not cut but gets one blank of padding, which with the separator makes two before the colon.
// The value is printed as it is, so "%d" in it is not taken as a format.
TEST(InfoLine, TitlePaddedToTwentyFourThenAtLeastOneBlank) {
  const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> cases = {
      {{"Date/Time", "now"}, "Date/Time" + std::string(15, ' ') + " : now\n"},
      {{"", ""}, std::string(24, ' ') + " : \n"},
      {{std::string(23, 't'), "v"}, std::string(23, 't') + "  : v\n"},
      {{std::string(24, 't'), "v"}, std::string(24, 't') + "  : v\n"},
      {{std::string(30, 't'), "v"}, std::string(30, 't') + "  : v\n"},
      {{"Debug mode", "100%d %s"}, "Debug mode" + std::string(14, ' ') + " : 100%d %s\n"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(InfoLine(input.first, input.second), expected);
}

}  // namespace
}  // namespace qc
