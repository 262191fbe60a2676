// Replacing a set of files: all or nothing, exact modes, no temporary files left behind, and
// the system's text when a write fails.
#include "files/file_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "file_size_limit.h"
#include "temp_home.h"

namespace qc {
namespace {

using ::testing::HasSubstr;
using testing::FileSizeLimit;
using testing::TempHome;

// A default-constructed iterator marks the end, so the distance is the number of entries; "." and
// ".." are not among them.
size_t entryCount(const std::string& dir) {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

TEST(FileSetTest, ReplacesEveryFileWithItsMode) {
  TempHome home;
  const std::string dir = home.path() + "/set";
  // The old text is longer than the ten bytes that replace it, so a rewrite that did not shorten
  // the file would leave a tail for the read below to find.
  TempHome::write(dir + "/script", "old script that is longer than the new one");
  ::umask(022);
  // Under the mask 022 a requested 0666 ends as 0644, while 0600 and 0755 contain no bits that the
  // mask takes away.
  ASSERT_EQ(ReplaceFiles({{dir + "/plain", "a", 0666, false},
                          {dir + "/secret", "b", 0600, false},
                          {dir + "/script", "#!/bin/sh\n", 0755, true}}),
            std::nullopt);
  EXPECT_EQ(TempHome::read(dir + "/plain"), "a");
  EXPECT_EQ(TempHome::read(dir + "/script"), "#!/bin/sh\n");
  struct stat st {};
  const std::pair<const char*, mode_t> modes[] = {{"/plain", 0644}, {"/secret", 0600}, {"/script", 0755}};
  for (const auto& [file, mode] : modes) {
    ::stat((dir + file).c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, mode) << file;
  }
  // A temporary file left beside the three targets would raise this count.
  EXPECT_EQ(entryCount(dir), 3u);
}

TEST(FileSetTest, FailedWriteKeepsEveryOldFileAndReportsTheSystemText) {
  TempHome home;
  const std::string dir = home.path() + "/set";
  TempHome::write(dir + "/first", "old first");
  TempHome::write(dir + "/second", "old second");
  MaybeError err;
  {
    // The three bytes of the first file fit the limit of 16 and the 64 of the second do not, so a
    // first file already put in place when the second fails would show in the reads below.
    FileSizeLimit limit(16);
    err = ReplaceFiles({{dir + "/first", "new", 0666, false}, {dir + "/second", std::string(64, 'x'), 0666, false}});
  }
  ASSERT_TRUE(err.has_value());
  EXPECT_THAT(err->message, HasSubstr("write " + dir + "/second: File too large"));
  EXPECT_EQ(TempHome::read(dir + "/first"), "old first");
  EXPECT_EQ(TempHome::read(dir + "/second"), "old second");
  EXPECT_EQ(entryCount(dir), 2u);
}

TEST(FileSetTest, MissingDirectoryNamesTheTarget) {
  TempHome home;
  // The parent directory is not made on demand, and the message carries the path as requested.
  MaybeError err = ReplaceFiles({{home.path() + "/none/file", "x", 0666, false}});
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->message, "open " + home.path() + "/none/file: No such file or directory");
}

}  // namespace
}  // namespace qc
