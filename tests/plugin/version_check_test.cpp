// Version checks: the Cloud Foundry CLI's printed version, the per-part comparison with the
// running plug-in, and the build number read from the version file.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "plugin/version_check.h"
#include "terminal/ui.h"

namespace qc {
namespace {

TEST(CfVersionAccepted, RequiresAtLeast6_11_2) {
  struct Case {
    const char* output;
    bool want;
  };
  const Case cases[] = {
      {"cf version 6.11.2+2a6ad4b-2015-05-21\n", true},
      {"cf version 6.11.3", true},
      {"cf version 6.12.0", true},
      {"cf version 6.13.0", true},
      {"cf version 7.0.0", true},
      {"cf version 10.0.0", true},
      {"cf version 6.40.0+5e7d7f4.2018-08-15\n", true},
      {"cf.exe version 6.12", true},  // a missing third part counts as 0
      {"cf version 6.11.1", false},
      {"cf version 6.10.0", false},
      {"cf version 5.99.99", false},
      {"cf version 6.11", false},
      {"cf version 6", false},
      {"warning: something\ncf version 6.20.0\n", true},
      {"version: none\ncf version 6.20.0", true},  // the first "version " without a number is skipped
      {"cf version", false},
      {"cf version abc", false},
      {"cf VERSION 6.20.0", false},
      {"", false},
      {"cf version 99999999999999999999999.0.0", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CfVersionAccepted(c.output), c.want) << c.output;
}

TEST(IsNewVersion, ComparesEachPartOnItsOwn) {
  const VersionType running{0, 8, 500};
  struct Case {
    int64_t major, minor, build;
    bool want;
  };
  const Case cases[] = {
      {0, 8, 500, true},  {0, 0, 0, true},  {0, 8, 499, true},
      {0, 8, 501, false}, {0, 9, 0, false}, {1, 0, 0, false},  // a newer major is newer whatever the other parts say
      {0, 7, 600, false},                                      // not an ordered triple: the build part alone fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.major << "." << c.minor << "." << c.build);
    std::istringstream in;
    std::ostringstream out;
    auto ui = NewUI(in, out);
    EXPECT_EQ(IsNewVersion(running, c.major, c.minor, c.build, *ui), c.want);
    EXPECT_EQ(out.str(), c.want ? "" : "You are using version 0.8.500 of the Qel Containers plug-in.\n");
  }
}

TEST(VersionFile, BuildTextTrimsOnlyNewlines) {
  struct Case {
    const char* body;
    const char* text;
    int64_t build;
  };
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const Case cases[] = {
      {"500\n", "500", 500},
      {"\n\n501\n\n", "501", 501},
      {"501\r\n", "501\r", 0},  // a carriage return stays and spoils the number
      {" 501", " 501", 0},
      {"", "", 0},
      {"\n\n", "", 0},
      {"+7", "+7", 7},
      {"-3", "-3", -3},
      {"12a", "12a", 0},
      {"-", "-", 0},
      {"1\n2", "1\n2", 0},
      {"9223372036854775807", "9223372036854775807", kMax},
      {"99999999999999999999", "99999999999999999999", kMax},
      {"-9223372036854775808", "-9223372036854775808", kMin},
      {"-99999999999999999999", "-99999999999999999999", kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.body)));
    std::string text = VersionFileBuildText(c.body);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ParseBuildNumber(text), c.build);
  }
}

}  // namespace
}  // namespace qc
