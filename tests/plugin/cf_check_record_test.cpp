// The remembered "cf -v" answer: its text form, the judgement of a record against the "cf"
// found now, and which files count as a record.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <limits>
#include <tuple>
#include <string>
#include <vector>

#include "config_test_env.h"
#include "plugin/cf_check_record.h"

namespace qc {
namespace {

// The fixed time that records are judged against, so that ages come out exact to the second
// whatever the real clock says.
constexpr std::int64_t kNow = 1'800'000'000;

// A valid record that the tests alter one part at a time. Its values are repeated as text further
// down: checkedAt is kNow - 60, written as "checked 1799999940", so a change here must be made
// there too. The canonical path has a blank in it and differs from cfPath, as it does when "cf" is
// found through a link.
CfCheckRecord sampleRecord() {
  return {"/usr/local/bin/cf",
          {"/opt/cf cli/bin/cf", 27'262'976, "1765900000.123456789", "1765900001.5", "2049:131073"},
          "cf version 8.7.1+9c81242.2023-06-15",
          kNow - 60};
}

// Goes through both directions at once, so a field that is written but not read, or read into the
// wrong place, shows up as a difference.
TEST(CfCheckRecord, WrittenTextReadsBackAsTheSameRecord) {
  const CfCheckRecord record = sampleRecord();
  const std::optional<std::string> text = FormatCfCheckRecord(record);
  ASSERT_TRUE(text);
  EXPECT_EQ(ParseCfCheckRecord(*text), record);
}

// The text form has one field to a line, so a break inside a path would read back as an extra
// line. Both paths are tried, one with a line feed and one with a carriage return; the writer
// gives no text instead of escaping them.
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
  // Changes the first occurrence of `from` in the good text. If the text does not occur, find
  // returns npos and replace throws, so a case that no longer matches the format fails loudly
  // instead of testing the unchanged text.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Each text is the good one with a single departure. Most patterns start with a line break so
  // that they match a key at the start of its line and not the same letters inside a value.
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

// The record is altered while the "cf" found now stays the same, so each case shows what one
// difference does. The limits are tried on both sides: an age of 86,399 seconds is remembered and
// 86,400 is expired; 300 seconds ahead is remembered and 301 is from the future.
TEST(CfCheckRecord, OnlyTheSameCfUnchangedWithinADayIsRemembered) {
  const CfCheckRecord base = sampleRecord();
  struct Case {
    const char* name;
    std::function<void(CfCheckRecord&)> change;  // to the record as it was written
    CfCheckVerdict want;
  };
  // The extreme times guard the arithmetic: kNow minus the smallest 64-bit value does not fit in
  // 64 bits, so an age found by plain subtraction would overflow.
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
    // A fresh copy for each case, so that changes do not add up from one case to the next.
    CfCheckRecord written = base;
    c.change(written);
    // The altered record is judged from its text, as one read from a file would be. Taking the
    // value needs the formatting to succeed, so a case must not put a line break in a path.
    const std::string text = *FormatCfCheckRecord(written);
    EXPECT_EQ(JudgeCfCheckRecord(text, base.cfPath, base.identity, kNow), c.want) << c.name;
  }
}

// The three ways of having nothing to compare give separate verdicts. The last call passes a good
// text, so only the missing identity of the present "cf" can decide it.
TEST(CfCheckRecord, MissingMalformedOrUnidentifiedIsNeverRemembered) {
  const CfCheckRecord base = sampleRecord();
  const std::string text = *FormatCfCheckRecord(base);
  EXPECT_EQ(JudgeCfCheckRecord(std::nullopt, base.cfPath, base.identity, kNow), CfCheckVerdict::NoRecord);
  EXPECT_EQ(JudgeCfCheckRecord("garbage\n", base.cfPath, base.identity, kNow), CfCheckVerdict::Malformed);
  EXPECT_EQ(JudgeCfCheckRecord(text, base.cfPath, std::nullopt, kNow), CfCheckVerdict::Unidentified);
}

// The line holding the marker is picked and its control characters are dropped. Only the control
// bytes go: from "\x1b[0m\r" the escape and the carriage return are removed, while the printable
// "[0m" stays in the answer.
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

// The writer keeps to the same limit as the reader, since a longer record would be written only to
// be refused at the next read.
TEST(CfCheckRecord, RecordTooLargeToReadBackIsNotWritten) {
  CfCheckRecord record = sampleRecord();
  // The answer goes into the text as it is, so each added "x" makes the text one byte longer.
  // Filling the room left by the sample gives exactly the limit, and one more byte goes over it.
  const size_t room = kCfCheckRecordLimit - FormatCfCheckRecord(record)->size();
  record.answer += std::string(room, 'x');
  EXPECT_TRUE(FormatCfCheckRecord(record)) << "a record of exactly the limit";
  record.answer += "x";
  EXPECT_FALSE(FormatCfCheckRecord(record));
}

// The files every platform can make: a record is read only from a regular file no larger than
// the limit, and a write replaces what was there.
TEST(CfCheckRecordFile, OnlyARegularFileWithinTheLimitIsRead) {
  namespace fs = std::filesystem;
  testenv::TempDir tmp;
  const std::string dir = testenv::NativePath(tmp / "cache/qel-containers");
  const std::string path = CfCheckRecordPath(dir);

  // An empty refusal tells "nothing there" apart from a file that was found and turned down.
  OwnedFileRead none = ReadCfCheckRecord(dir);
  EXPECT_FALSE(none.content);
  EXPECT_EQ(none.refusal, "") << "no directory yet is simply no record";

  CfCheckRecord first = sampleRecord();
  ASSERT_EQ(WriteCfCheckRecord(dir, first), std::nullopt);
  // One second's difference is enough to tell which of the two writes the file holds.
  CfCheckRecord second = first;
  second.checkedAt += 1;
  ASSERT_EQ(WriteCfCheckRecord(dir, second), std::nullopt);
  EXPECT_EQ(ReadCfCheckRecord(dir).content, FormatCfCheckRecord(second));

  // The content is no valid record, yet it is returned: reading judges only the file, and the text
  // is left to the parser.
  testenv::WriteFile(path, std::string(kCfCheckRecordLimit, 'r'));
  EXPECT_EQ(ReadCfCheckRecord(dir).content, std::string(kCfCheckRecordLimit, 'r')) << "at the limit";
  // One byte over the limit gives no content at all, not a content cut to the limit.
  testenv::WriteFile(path, std::string(kCfCheckRecordLimit + 1, 'r'));
  EXPECT_EQ(ReadCfCheckRecord(dir).content, std::nullopt);
  EXPECT_EQ(ReadCfCheckRecord(dir).refusal, "larger than 16384 bytes");

  fs::remove(path);
  // A directory cannot be replaced by a file, so the write must return an error; a returned value
  // means failure here.
  fs::create_directory(path);
  EXPECT_EQ(ReadCfCheckRecord(dir).refusal, "not a regular file");
  EXPECT_TRUE(WriteCfCheckRecord(dir, first)) << "a directory in the record's place stays";
}

#ifndef _WIN32
// The cases below make links, FIFOs and files of other users: POSIX only.

namespace fs = std::filesystem;

// Another account's user number, for files made to belong to someone else (as root).
constexpr uid_t kOtherUser = 65534;

// What a read of the record found: "content: " and the text, or "refused: " and why; "did not
// end" when the read blocked or ran away. The read runs in a child process whose time and
// memory are bounded, so a read that would block on a FIFO or read a device without end fails
// its case instead of holding up the suite.
std::string readInChild(const std::string& dir) {
  // The pipe carries the child's report to the parent. Each side closes the end it does not use;
  // if the parent kept its writing end open, its read loop would never see the end of the report.
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  // The child gets 60 seconds: the alarm's signal ends the process by default, even while it is
  // blocked in an open or a read.
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(60);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // 1 GiB of address space, as both soft and hard limit, so that an endless read runs out of
    // memory soon. Address and thread sanitizers reserve far more address space than that for
    // themselves, so the limit is left out of their builds.
    const rlimit memory{1ull << 30, 1ull << 30};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    // Nothing may leave the child but its exit: an exception would run the rest of the suite
    // in it.
    try {
      const OwnedFileRead read = ReadCfCheckRecord(dir);
      // A content far beyond a record's size is told by its size alone.
      const std::string content = !read.content                  ? ""
                                  : read.content->size() <= 4096 ? *read.content
                                                                 : std::to_string(read.content->size()) + " bytes";
      const std::string report = read.content ? "content: " + content : "refused: " + read.refusal;
      // A write to a pipe may take only part of the data, so the loop goes on from where the last
      // one stopped.
      for (size_t done = 0; done < report.size();) {
        const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
        if (n <= 0) ::_exit(2);
        done += static_cast<size_t>(n);
      }
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buf[65536];
  // The pipe is emptied before waiting for the child. The other way round, a report larger than
  // the pipe holds would block the child in its write and the parent in waitpid.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by the alarm did not exit by itself, and one that failed to write or caught an
  // exception exits with 2 or 3; all of these give the same answer.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "did not end";
  return report;
}

// Each case starts from a private directory and a valid record's text and spoils one thing, so the
// refusal can only come from that. The first case spoils nothing and shows that the starting point
// is accepted.
TEST(CfCheckRecordFile, ARecordCountsOnlyFromThePlainFileOfItsOwnerInAPrivateDirectory) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir, const std::string& record)> make;  // given a valid record's text
    std::string want;
    bool asRoot = false;  // needs files of another user
  };
  const std::vector<Case> cases = {
      {"the user's own record",
       [](const std::string& dir, const std::string& record) { testenv::WriteFile(dir + "/cf-check", record); },
       "content: " + *FormatCfCheckRecord(sampleRecord())},
      {"link to a record elsewhere",
       [](const std::string& dir, const std::string& record) {
         // The file behind the link is a good record, so only the link itself can be the reason
         // for refusal. The link's relative target is resolved from `dir`, which leads to this
         // same file.
         testenv::WriteFile(dir + "/../elsewhere", record);
         fs::create_symlink("../elsewhere", dir + "/cf-check");
       },
       "refused: a link"},
      {"link to /dev/zero",
       [](const std::string& dir, const std::string&) { fs::create_symlink("/dev/zero", dir + "/cf-check"); },
       "refused: a link"},
      {"FIFO",
       [](const std::string& dir, const std::string&) { ASSERT_EQ(::mkfifo((dir + "/cf-check").c_str(), 0600), 0); },
       "refused: not a regular file"},
      {"sparse file of 64 MiB",
       [](const std::string& dir, const std::string& record) {
         testenv::WriteFile(dir + "/cf-check", record);
         // Growing the file adds zeros without writing them, so 67,108,864 bytes cost hardly any
         // disk space.
         fs::resize_file(dir + "/cf-check", 64u << 20);
       },
       "refused: larger than 16384 bytes"},
      {"record writable by others",
       [](const std::string& dir, const std::string& record) {
         testenv::WriteFile(dir + "/cf-check", record);
         ::chmod((dir + "/cf-check").c_str(), 0666);
       },
       "refused: writable by others"},
      {"record writable by the group",
       [](const std::string& dir, const std::string& record) {
         // Mode 0620 lets the group write but not everyone else, so a check of the last digit
         // alone would miss it.
         testenv::WriteFile(dir + "/cf-check", record);
         ::chmod((dir + "/cf-check").c_str(), 0620);
       },
       "refused: writable by others"},
      {"record of another user",
       [](const std::string& dir, const std::string& record) {
         testenv::WriteFile(dir + "/cf-check", record);
         // A failed ASSERT leaves only this lambda; the loop would still go on to read the record.
         ASSERT_EQ(::chown((dir + "/cf-check").c_str(), kOtherUser, kOtherUser), 0);
       },
       "refused: not yours", true},
      {"directory writable by others",
       [](const std::string& dir, const std::string& record) {
         // The record itself is in order here, but whoever may write to the directory can put
         // another file in its place.
         testenv::WriteFile(dir + "/cf-check", record);
         ::chmod(dir.c_str(), 0777);
       },
       "refused: directory DIR: writable by others"},
      {"directory of another user",
       [](const std::string& dir, const std::string& record) {
         testenv::WriteFile(dir + "/cf-check", record);
         ASSERT_EQ(::chown(dir.c_str(), kOtherUser, kOtherUser), 0);
       },
       "refused: directory DIR: not yours", true},
      {"directory a link to a directory of the user's",
       [](const std::string& dir, const std::string& record) {
         testenv::WriteFile(dir + ".real/cf-check", record);
         // The link needs the name `dir`, so the directory made by the loop goes first; it is
         // still empty, as the record was written to the one beside it.
         fs::remove(dir);
         fs::create_symlink(dir + ".real", dir);
       },
       "refused: directory DIR: a link"},
  };
  const std::string record = *FormatCfCheckRecord(sampleRecord());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asRoot && ::geteuid() != 0) continue;  // a normal user cannot give files away
    testenv::TempDir tmp;
    const std::string dir = tmp / "cache/qel-containers";
    // The mode is set outright, since the creation mask could leave the directory open to the
    // group. It comes before `make`, because some cases then change the mode or owner.
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
    c.make(dir, record);
    std::string want = c.want;
    // The temporary directory's path is known only now, so the three letters DIR in the expected
    // text are replaced by it.
    if (const size_t at = want.find("DIR"); at != std::string::npos) want.replace(at, 3, dir);
    EXPECT_EQ(readInChild(dir), want);
  }
}

// A write never goes through what it finds in the record's place, always leaves a file of mode
// 0600, and never touches a directory that is a link or someone else's.
TEST(CfCheckRecordFile, AWriteReplacesWhatItFindsAndTrustsNoOtherDirectory) {
  const CfCheckRecord record = sampleRecord();
  const std::string text = *FormatCfCheckRecord(record);
  const std::string precious = "the user's own file\n";

  {
    SCOPED_TRACE("record a link to another file");
    testenv::TempDir tmp;
    const std::string dir = tmp / "qel-containers";
    // The file behind the link gets mode 0644, different from the record's 0600, so a mode set
    // through the link would show as well as a changed content.
    testenv::WriteFile(tmp / "precious", precious);
    ::chmod((tmp / "precious").c_str(), 0644);
    fs::create_directories(dir);
    fs::create_symlink(tmp / "precious", dir + "/cf-check");
    ASSERT_EQ(WriteCfCheckRecord(dir, record), std::nullopt);
    EXPECT_EQ(testenv::ReadFile(tmp / "precious"), precious);
    EXPECT_EQ(testenv::ModeOf(tmp / "precious"), 0644u);
    // The link must be gone from the record's place, with a file of its own there; the file it
    // pointed to was checked just above.
    EXPECT_FALSE(fs::is_symlink(dir + "/cf-check"));
    EXPECT_EQ(testenv::ReadFile(dir + "/cf-check"), text);
    EXPECT_EQ(testenv::ModeOf(dir + "/cf-check"), 0600u);
  }
  {
    SCOPED_TRACE("record left writable by everyone, directory by the group");
    testenv::TempDir tmp;
    const std::string dir = tmp / "qel-containers";
    // Both modes start too open and must end as 0600 and 0700: a directory that is the user's own
    // is tightened, not refused.
    testenv::WriteFile(dir + "/cf-check", "old\n");
    ::chmod((dir + "/cf-check").c_str(), 0666);
    ::chmod(dir.c_str(), 0770);
    ASSERT_EQ(WriteCfCheckRecord(dir, record), std::nullopt);
    EXPECT_EQ(testenv::ModeOf(dir + "/cf-check"), 0600u);
    EXPECT_EQ(testenv::ModeOf(dir), 0700u);
    // Reading the record back shows that what the writer leaves behind passes the reader's own
    // checks of mode and owner.
    EXPECT_EQ(readInChild(dir), "content: " + text);
  }
  {
    SCOPED_TRACE("directory a link to a directory of the user's");
    testenv::TempDir tmp;
    const std::string dir = tmp / "qel-containers";
    fs::create_directories(tmp / "home");
    fs::create_symlink(tmp / "home", dir);
    EXPECT_TRUE(WriteCfCheckRecord(dir, record));
    // Nothing at all may appear behind the link, not even a temporary file.
    EXPECT_TRUE(fs::is_empty(tmp / "home"));
  }
  // Only root can give the directory away. Root could also write into it regardless, so the
  // refusal must come from the check of the owner and not from the system's permissions.
  if (::geteuid() == 0) {
    SCOPED_TRACE("directory of another user");
    testenv::TempDir tmp;
    const std::string dir = tmp / "qel-containers";
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0755);
    ASSERT_EQ(::chown(dir.c_str(), kOtherUser, kOtherUser), 0);
    const MaybeError refused = WriteCfCheckRecord(dir, record);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "open " + dir + ": not yours");
    EXPECT_TRUE(fs::is_empty(dir));
    // The directory began as 0755, so this would show a writer that set its usual 0700 before
    // looking at the owner.
    EXPECT_EQ(testenv::ModeOf(dir), 0755u);
  }
}
#endif

}  // namespace
}  // namespace qc
