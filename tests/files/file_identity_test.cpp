// File identity: the same file however it is named, and a different identity for every kind of
// replacement that can keep a path, a size or a time.
#include "files/file_identity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "config_test_env.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

class FileIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testenv::MakeTempDirectory("qc-identity-"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string file(const std::string& name, const std::string& content) const {
    const std::string path = (fs::path(dir_) / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
  }
  std::string dir_;
};

TEST_F(FileIdentityTest, SameFileThroughAnotherSpellingIsTheSame) {
  const std::string path = file("cf", "one");
  const std::optional<FileIdentity> direct = IdentifyFile(path);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->size, 3u);
  fs::create_directory(fs::path(dir_) / "sub");
  EXPECT_EQ(IdentifyFile((fs::path(dir_) / "." / "sub" / ".." / "cf").string()), direct);
  EXPECT_EQ(IdentifyFile(path), direct) << "looked at twice, unchanged";
}

TEST_F(FileIdentityTest, ReplacementsChangeTheIdentity) {
  const std::string path = file("cf", "one");
  const std::optional<FileIdentity> before = IdentifyFile(path);
  ASSERT_TRUE(before);
  const fs::file_time_type written = fs::last_write_time(path);

  // Same size, the modification time put back: only the change time tells. File times advance
  // in steps of a few milliseconds: the wait puts the rewrite in a later step.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  file("cf", "two");
  fs::last_write_time(path, written);
  const std::optional<FileIdentity> rewritten = IdentifyFile(path);
  ASSERT_TRUE(rewritten);
  EXPECT_NE(rewritten, before);

  // Another file of the same size and time renamed into place: its file number tells.
  const std::string other = file("new-cf", "two");
  fs::last_write_time(other, written);
  fs::rename(other, path);
  const std::optional<FileIdentity> renamed = IdentifyFile(path);
  ASSERT_TRUE(renamed);
  EXPECT_NE(renamed->fileNumber, rewritten->fileNumber);
  EXPECT_EQ(renamed->canonicalPath, before->canonicalPath);

  fs::remove(path);
  EXPECT_EQ(IdentifyFile(path), std::nullopt);
}

}  // namespace
}  // namespace qc
