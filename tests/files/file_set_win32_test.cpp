// Files on Windows: atomic replacement and its failure while a reader holds the file, private
// modes as owner-only access, directories made with their parents, and UTF-8 file names.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/file_exists.h"
#include "files/file_io.h"
#include "files/file_io_platform.h"
#include "files/file_set.h"

namespace qc {
namespace {

class ScratchDir {
 public:
  ScratchDir() : path_((std::filesystem::temp_directory_path() / "qc-files-test-ü").string()) {
    std::filesystem::remove_all(std::filesystem::u8path(path_));
  }
  ~ScratchDir() { std::filesystem::remove_all(std::filesystem::u8path(path_)); }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

TEST(FileSetTest, SetAndSingleFilesAreReplacedWholeUnderUtf8Names) {
  ScratchDir dir;
  const std::string certs = dir / "certs\\grüße.example";
  ASSERT_FALSE(MakeDirs(certs, 0700)) << "MakeDirs";
  ASSERT_FALSE(ReplaceFiles({{certs + "/ca.pem", "ca one"}, {certs + "/key.pem", "key one", 0600, true}}));
  ASSERT_FALSE(ReplaceFiles({{certs + "/ca.pem", "ca two"}, {certs + "/key.pem", "key two", 0600, true}}));
  EXPECT_EQ(ReadWholeFile(certs + "/ca.pem").value, "ca two");
  EXPECT_EQ(ReadWholeFile(certs + "/key.pem").value, "key two");
  EXPECT_TRUE(FileExists(certs));

  // A reader that does not share deletion keeps the file from being replaced: the replacement
  // fails naming the file, and the old content stays whole with nothing temporary left.
  const std::string settings = certs + "\\config.json";
  ASSERT_FALSE(WriteFileAtomically(settings, "{}"));
  const std::wstring wide = std::filesystem::u8path(settings).wstring();
  HANDLE reader = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  MaybeError refused = WriteFileAtomically(settings, "{\"a\":1}");
  ::CloseHandle(reader);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message.rfind("rename " + settings + ": ", 0), 0u) << refused->message;
  EXPECT_EQ(ReadWholeFile(settings).value, "{}");
  ASSERT_FALSE(WriteFileAtomically(settings, "{\"a\":1}"));
  EXPECT_EQ(ReadWholeFile(settings).value, "{\"a\":1}");

  // Nothing temporary is left beside the files.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(certs))) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 3u);
}

TEST(FileSetTest, PrivateModesGiveAnAccessListOfTheFilesOwn) {
  ScratchDir dir;
  ASSERT_FALSE(MakeDirs(dir / "x", 0700));
  if (file_io_platform::PermissionBits(dir / "x") != FileMode{0600}) {
    GTEST_SKIP() << "this file system keeps no access lists (wine on a file system without extended attributes)";
  }
  ASSERT_FALSE(WriteFileAtomically(dir / "x\\key.pem", "secret", 0600));
  ASSERT_FALSE(ReplaceFiles({{dir / "x\\open.txt", "shared", 0644, false}}));
  EXPECT_EQ(file_io_platform::PermissionBits(dir / "x\\key.pem"), FileMode{0600});
  EXPECT_EQ(file_io_platform::PermissionBits(dir / "x\\open.txt"), FileMode{0666});
  // A rewrite keeps the file private.
  ASSERT_FALSE(WriteFileAtomically(dir / "x\\key.pem", "secret two", 0644));
  EXPECT_EQ(file_io_platform::PermissionBits(dir / "x\\key.pem"), FileMode{0600});
}

TEST(FileSetTest, MissingFilesAndDirectoriesAreReportedAsSuch) {
  ScratchDir dir;
  Result<std::string> missing = ReadWholeFile(dir / "none.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error->kind, kErrNotExist);
  EXPECT_EQ(CheckPathPresence(dir / "none.json").kind, PathPresence::Missing);
  MaybeError failed = ReplaceFiles({{dir / "no-dir\\ca.pem", "x"}});
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->message.rfind("open " + (dir / "no-dir\\ca.pem") + ": ", 0), 0u) << failed->message;
}

}  // namespace
}  // namespace qc
