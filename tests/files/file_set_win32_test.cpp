// Files on Windows: atomic replacement and its failure while a reader holds the file, private
// modes as owner-only access, directories made with their parents, UTF-8 file names, and a
// Ctrl-C during a set's replacement that waits until the set is in place.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "files/file_exists.h"
#include "files/file_io.h"
#include "files/file_io_platform.h"
#include "files/file_set.h"
#include "files/file_set_platform.h"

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
  EXPECT_EQ(missing.error->kind, ErrorKind::kNotExist);
  EXPECT_EQ(CheckPathPresence(dir / "none.json").kind, PathPresence::Missing);
  MaybeError failed = ReplaceFiles({{dir / "no-dir\\ca.pem", "x"}});
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->message.rfind("open " + (dir / "no-dir\\ca.pem") + ": ", 0), 0u) << failed->message;
}

size_t entriesOf(const std::string& dir) {
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(dir))) {
    (void)entry;
    ++entries;
  }
  return entries;
}

// Replaces the one file of `dir` while another thread holds the directory's lock, so the
// replacement waits with its temporary file written; that thread then sends Ctrl-C to this
// process (on a console of its own), gives the request time to arrive, and lets the
// replacement go on. Reports on standard error how far the process got.
void stopWhileReplacing(const std::string& dir) {
  ::FreeConsole();
  if (!::AllocConsole()) {
    std::fputs("no console", stderr);
    std::_Exit(2);
  }
  HANDLE locked = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The directory's mutex is released by the thread that took it.
  std::thread stopper([dir, locked] {
    std::optional<std::intptr_t> lock = file_set_platform::LockDirectory(dir);
    ::SetEvent(locked);
    for (int waited = 0; entriesOf(dir) < 2 && waited < 10000; waited += 10) ::Sleep(10);
    if (entriesOf(dir) < 2) std::fputs("no temporary file;", stderr);
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    ::Sleep(500);  // the handlers' thread acts on the request meanwhile
    std::fputs("releasing;", stderr);
    if (lock) file_set_platform::UnlockDirectory(*lock);
  });
  stopper.detach();
  ::WaitForSingleObject(locked, INFINITE);
  MaybeError err = ReplaceFiles({{dir + "\\settings", "new"}});
  std::fputs(err ? "failed" : "replaced and still running", stderr);
  std::_Exit(0);
}

TEST(FileSetTest, ACtrlCDuringTheReplacementTakesEffectOnceTheFilesAreInPlace) {
  ScratchDir dir;
  const std::string set = dir / "set";
  ASSERT_FALSE(MakeDirs(set, 0700));
  ASSERT_FALSE(WriteFileAtomically(set + "\\settings", "old"));
  EXPECT_EXIT(stopWhileReplacing(set), ::testing::ExitedWithCode(static_cast<int>(0xC000013AU)), "^releasing;$");
  EXPECT_EQ(ReadWholeFile(set + "\\settings").value, "new");
  EXPECT_EQ(entriesOf(set), 1u);  // the temporary file went into place
}

}  // namespace
}  // namespace qc
