// The remembered "cf -v" answer: its text form and the judgement of a record against the "cf"
// found now.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <tuple>
#include <string>
#include <vector>

#include "plugin/cf_check_record.h"

namespace qc {
namespace {

constexpr std::int64_t kNow = 1'800'000'000;

CfCheckRecord sampleRecord() {
  return {"/usr/local/bin/cf",
          {"/opt/cf cli/bin/cf", 27'262'976, "1765900000.123456789", "1765900001.5", "2049:131073"},
          "cf version 8.7.1+9c81242.2023-06-15",
          kNow - 60};
}

TEST(CfCheckRecord, WrittenTextReadsBackAsTheSameRecord) {
  const CfCheckRecord record = sampleRecord();
  const std::optional<std::string> text = FormatCfCheckRecord(record);
  ASSERT_TRUE(text);
  EXPECT_EQ(ParseCfCheckRecord(*text), record);
}

TEST(CfCheckRecord, PathWithLineBreakIsNotWritten) {
  CfCheckRecord record = sampleRecord();
  record.cfPath = "/tmp/odd\nname/cf";
  EXPECT_FALSE(FormatCfCheckRecord(record));
  record = sampleRecord();
  record.identity.canonicalPath = "/tmp/odd\rname/cf";
  EXPECT_FALSE(FormatCfCheckRecord(record));
}

TEST(CfCheckRecord, AnythingButTheWrittenFormIsMalformed) {
  const std::string good = *FormatCfCheckRecord(sampleRecord());
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"last line cut short", good.substr(0, good.size() - 1)},
      {"cut after a few lines", good.substr(0, good.find("size"))},
      {"another format", replaced("cf check 1", "cf check 2")},
      {"key renamed", replaced("\nmodified ", "\nmodify ")},
      {"keys swapped", replaced("\nmodified 1765900000.123456789\nchanged 1765900001.5\n",
                                "\nchanged 1765900001.5\nmodified 1765900000.123456789\n")},
      {"size not a number", replaced("\nsize 27262976", "\nsize 27M")},
      {"size negative", replaced("\nsize 27262976", "\nsize -1")},
      {"time not a number", replaced("\nchecked 1799999940", "\nchecked yesterday")},
      {"time with a blank", replaced("\nchecked 1799999940", "\nchecked  1799999940")},
      {"empty path", replaced("\npath /usr/local/bin/cf", "\npath ")},
      {"extra line", good + "more 1\n"},
      {"line breaks of another system", replaced("\nsize", "\r\nsize")},
  };
  for (const auto& [name, text] : cases) EXPECT_FALSE(ParseCfCheckRecord(text)) << name;
}

TEST(CfCheckRecord, OnlyTheSameCfUnchangedWithinADayIsRemembered) {
  const CfCheckRecord base = sampleRecord();
  struct Case {
    const char* name;
    std::function<void(CfCheckRecord&)> change;  // to the record as it was written
    CfCheckVerdict want;
  };
  const std::vector<Case> cases = {
      {"the same cf", [](CfCheckRecord&) {}, CfCheckVerdict::Remembered},
      {"another path on PATH", [](CfCheckRecord& r) { r.cfPath = "/usr/bin/cf"; }, CfCheckVerdict::AnotherCf},
      {"link points elsewhere", [](CfCheckRecord& r) { r.identity.canonicalPath += "7"; }, CfCheckVerdict::AnotherCf},
      {"other size", [](CfCheckRecord& r) { r.identity.size += 1; }, CfCheckVerdict::AnotherCf},
      {"modified a nanosecond apart", [](CfCheckRecord& r) { r.identity.modified = "1765900000.123456788"; },
       CfCheckVerdict::AnotherCf},
      {"attributes changed", [](CfCheckRecord& r) { r.identity.changed = "1765900002.5"; }, CfCheckVerdict::AnotherCf},
      {"another file number", [](CfCheckRecord& r) { r.identity.fileNumber = "2049:131074"; },
       CfCheckVerdict::AnotherCf},
      {"another device", [](CfCheckRecord& r) { r.identity.fileNumber = "2050:131073"; }, CfCheckVerdict::AnotherCf},
      {"a second short of a day", [](CfCheckRecord& r) { r.checkedAt = kNow - 86'399; }, CfCheckVerdict::Remembered},
      {"a day old", [](CfCheckRecord& r) { r.checkedAt = kNow - 86'400; }, CfCheckVerdict::Expired},
      {"very old", [](CfCheckRecord& r) { r.checkedAt = std::numeric_limits<std::int64_t>::min(); },
       CfCheckVerdict::Expired},
      {"ahead within the skew", [](CfCheckRecord& r) { r.checkedAt = kNow + 300; }, CfCheckVerdict::Remembered},
      {"ahead beyond the skew", [](CfCheckRecord& r) { r.checkedAt = kNow + 301; }, CfCheckVerdict::FromTheFuture},
      {"far ahead", [](CfCheckRecord& r) { r.checkedAt = std::numeric_limits<std::int64_t>::max(); },
       CfCheckVerdict::FromTheFuture},
  };
  for (const Case& c : cases) {
    CfCheckRecord written = base;
    c.change(written);
    const std::string text = *FormatCfCheckRecord(written);
    EXPECT_EQ(JudgeCfCheckRecord(text, base.cfPath, base.identity, kNow), c.want) << c.name;
  }
}

TEST(CfCheckRecord, MissingMalformedOrUnidentifiedIsNeverRemembered) {
  const CfCheckRecord base = sampleRecord();
  const std::string text = *FormatCfCheckRecord(base);
  EXPECT_EQ(JudgeCfCheckRecord(std::nullopt, base.cfPath, base.identity, kNow), CfCheckVerdict::NoRecord);
  EXPECT_EQ(JudgeCfCheckRecord("garbage\n", base.cfPath, base.identity, kNow), CfCheckVerdict::Malformed);
  EXPECT_EQ(JudgeCfCheckRecord(text, base.cfPath, std::nullopt, kNow), CfCheckVerdict::Unidentified);
}

TEST(CfCheckRecord, AnswerIsTheLineNamingTheVersionWithoutControls) {
  const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
      {"alone", "cf version 6.40.0\n", "cf version 6.40.0"},
      {"among warnings", "warning: old\ncf version 7.2.0+be4a5ce2b.2020-12-10\nbye\n",
       "cf version 7.2.0+be4a5ce2b.2020-12-10"},
      {"carriage return and escape", "cf version 6.40.0\x1b[0m\r\n", "cf version 6.40.0[0m"},
      {"no line break", "cf version 6.40.0", "cf version 6.40.0"},
  };
  for (const auto& [name, output, want] : cases) EXPECT_EQ(CfAnswerLine(output, "version "), want) << name;
}

}  // namespace
}  // namespace qc
