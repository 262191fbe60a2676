// A stored set of files: replaced whole with exact modes whatever the creation mask, never seen
// half-replaced by a reader, kept as it was when a replacement fails, and nothing left beside it.
#include "files/stored_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include "temp_home.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TempHome;

const std::vector<std::string> kNames = {"ca.pem", "cert.pem", "key.pem"};

// A set whose every file holds `token`.
std::vector<StoredFile> setOf(const std::string& token) {
  return {{"ca.pem", "ca " + token, 0644}, {"cert.pem", "cert " + token, 0644}, {"key.pem", "key " + token, 0600}};
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The names in `dir` (not following links), sorted.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The contents of a read, with each failure's message instead.
std::vector<std::string> texts(const std::vector<Result<std::string>>& read) {
  std::vector<std::string> out;
  for (const auto& r : read) out.push_back(r.ok() ? r.value : "error: " + r.error->message);
  return out;
}

TEST(StoredSet, ReplacesTheWholeSetWithExactModesWhateverTheMask) {
  for (mode_t mask : {0000, 0022, 0077}) {
    SCOPED_TRACE(mask);
    TempHome home;
    const std::string dir = home.path() + "/certs/host";
    fs::create_directories(home.path() + "/certs");
    const mode_t saved = ::umask(mask);
    MaybeError first = ReplaceStoredSet(dir, setOf("one"));
    MaybeError second = ReplaceStoredSet(dir, setOf("two"));
    ::umask(saved);
    ASSERT_EQ(first, std::nullopt);
    ASSERT_EQ(second, std::nullopt) << second->message;

    EXPECT_THAT(texts(ReadStoredSet(dir, kNames)), ::testing::ElementsAre("ca two", "cert two", "key two"));
    EXPECT_EQ(TempHome::read(dir + "/cert.pem"), "cert two");  // the path itself names the set
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(dir + "/ca.pem"), 0644u);
    EXPECT_EQ(modeOf(dir + "/cert.pem"), 0644u);
    EXPECT_EQ(modeOf(dir + "/key.pem"), 0600u);
    EXPECT_EQ(entries(dir), (std::set<std::string>{"ca.pem", "cert.pem", "key.pem"}));
    // The first set is gone: besides the set's own name, one entry holds the files.
    EXPECT_EQ(entries(home.path() + "/certs").size(), 2u);
    EXPECT_EQ(entries(home.path() + "/certs").count("host"), 1u);
  }
}

// A directory of files written in place before sets were stored whole: replaced, nothing of it left.
TEST(StoredSet, TakesThePlaceOfADirectoryOfFiles) {
  TempHome home;
  const std::string dir = home.path() + "/certs/host";
  TempHome::write(dir + "/key.pem", "an old key");
  TempHome::write(dir + "/.key.pem.tmp123-0", "a temporary file an interrupted run left");
  ASSERT_EQ(ReplaceStoredSet(dir, setOf("new")), std::nullopt);
  EXPECT_THAT(texts(ReadStoredSet(dir, kNames)), ::testing::ElementsAre("ca new", "cert new", "key new"));
  EXPECT_EQ(entries(dir), (std::set<std::string>{"ca.pem", "cert.pem", "key.pem"}));
  EXPECT_EQ(entries(home.path() + "/certs").size(), 2u);
}

TEST(StoredSet, RefusedReplacementsKeepTheStoredSet) {
  TempHome home;
  const std::string certs = home.path() + "/certs";
  const std::string dir = certs + "/host";
  fs::create_directories(certs);
  ASSERT_EQ(ReplaceStoredSet(dir, setOf("kept")), std::nullopt);
  const std::set<std::string> before = entries(certs);

  // A write refused by the file-size limit.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lowered = saved;
  lowered.rlim_cur = 8;
  ::setrlimit(RLIMIT_FSIZE, &lowered);
  MaybeError tooLarge = ReplaceStoredSet(dir, setOf("a token too long for the limit"));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(tooLarge.has_value());
  EXPECT_EQ(tooLarge->message, "write " + dir + "/ca.pem: File too large");
  EXPECT_THAT(texts(ReadStoredSet(dir, kNames)), ::testing::ElementsAre("ca kept", "cert kept", "key kept"));
  EXPECT_EQ(entries(certs), before);

  // A file where the set belongs is neither followed nor replaced.
  const std::string file = certs + "/plain";
  TempHome::write(file, "a file");
  MaybeError notDir = ReplaceStoredSet(file, setOf("x"));
  ASSERT_TRUE(notDir.has_value());
  EXPECT_THAT(notDir->message, HasSubstr(file + ": Not a directory"));
  EXPECT_EQ(TempHome::read(file), "a file");
}

TEST(StoredSet, ReadsNameTheMissingFile) {
  TempHome home;
  std::vector<Result<std::string>> none = ReadStoredSet(home.path() + "/none", {"cert.pem"});
  ASSERT_FALSE(none[0].ok());
  EXPECT_EQ(none[0].error->message, "open " + home.path() + "/none/cert.pem: No such file or directory");
  EXPECT_EQ(none[0].error->kind, ErrorKind::kNotExist);
}

// Readers at work while sets are replaced over and over: every read gives the files of one set,
// through ReadStoredSet and through the paths of StoredSetLocation (where a file may be gone,
// never of another set).
TEST(StoredSet, ReadersNeverSeeTwoSetsAtOnce) {
  TempHome home;
  const std::string dir = home.path() + "/certs/host";
  fs::create_directories(home.path() + "/certs");
  ASSERT_EQ(ReplaceStoredSet(dir, setOf("0")), std::nullopt);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= 300; ++i) EXPECT_EQ(ReplaceStoredSet(dir, setOf(std::to_string(i))), std::nullopt);
    done = true;
  });
  int reads = 0, mixed = 0, failed = 0;
  while (!done || reads < 50) {
    ++reads;
    std::vector<Result<std::string>> read = ReadStoredSet(dir, kNames);
    std::vector<std::string> got = texts(read);
    const std::string token = got[0].substr(got[0].find(' ') + 1);
    if (!read[0].ok() || !read[1].ok() || !read[2].ok()) {
      ++failed;  // lost to several replacements in a row: an error, never a mixed set
    } else if (got != std::vector<std::string>{"ca " + token, "cert " + token, "key " + token}) {
      ++mixed;
      ADD_FAILURE() << got[0] << " | " << got[1] << " | " << got[2];
    }
    const std::string located = StoredSetLocation(dir);
    const std::string cert = TempHome::read(located + "/cert.pem"), key = TempHome::read(located + "/key.pem");
    if (cert.empty() || key.empty()) {
      ++failed;  // the set was replaced and removed meanwhile
    } else if (cert.substr(5) != key.substr(4)) {
      ++mixed;
      ADD_FAILURE() << cert << " | " << key;
    }
  }
  writer.join();
  EXPECT_EQ(mixed, 0) << "of " << reads << " reads (" << failed << " found their set gone)";
  EXPECT_EQ(entries(home.path() + "/certs").size(), 2u);
}

}  // namespace
}  // namespace qc
