// Stored sets on Windows: the set's directory swapped by two renames under the set's named
// mutex, readers under the same mutex, a set left aside by a killed replacement taken back,
// and refusals that keep the stored set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/stored_set.h"
#include "config_test_env.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using testenv::ReadFile;
using testenv::TempDir;
using testenv::WriteFile;

const std::vector<std::string> kNames = {"ca.pem", "cert.pem", "key.pem"};

std::vector<StoredFile> setOf(const std::string& token) {
  return {{"ca.pem", "ca " + token, 0644}, {"cert.pem", "cert " + token, 0644}, {"key.pem", "key " + token, 0600}};
}

std::vector<std::string> texts(const std::vector<Result<std::string>>& read) {
  std::vector<std::string> out;
  for (const auto& r : read) out.push_back(r.ok() ? r.value : "error: " + r.error->message);
  return out;
}

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(StoredSet, ReplacesTheWholeSetAndLeavesNothingBeside) {
  TempDir tmp;
  const std::string dir = tmp.path() + "\\host";
  ASSERT_EQ(ReplaceStoredSet(dir, setOf("one")), std::nullopt);
  ASSERT_EQ(ReplaceStoredSet(dir, {{"ca.pem", "ca two", 0644}, {"key.pem", "key two", 0600}}), std::nullopt);
  EXPECT_EQ(entries(dir), (std::set<std::string>{"ca.pem", "key.pem"}));
  EXPECT_THAT(texts(ReadStoredSet(dir, {"ca.pem", "key.pem"})), ::testing::ElementsAre("ca two", "key two"));
  EXPECT_EQ(entries(tmp.path()), std::set<std::string>{"host"});
  EXPECT_EQ(StoredSetLocation(dir), dir);
}

// A replacement killed between its two renames leaves the old set aside and no `dir`: the next
// replacement takes it back first, then replaces it, and nothing is left beside.
TEST(StoredSet, ASetLeftAsideIsTakenBackAndReplaced) {
  TempDir tmp;
  const std::string dir = tmp.path() + "\\host";
  ASSERT_EQ(ReplaceStoredSet(dir, setOf("old")), std::nullopt);
  fs::rename(dir, dir + ".old-abc123");
  WriteFile(tmp.path() + "\\host.new-def456\\ca.pem", "half written");
  ASSERT_EQ(ReplaceStoredSet(dir, setOf("new")), std::nullopt);
  EXPECT_THAT(texts(ReadStoredSet(dir, kNames)), ::testing::ElementsAre("ca new", "cert new", "key new"));
  EXPECT_EQ(entries(tmp.path()), std::set<std::string>{"host"});
}

TEST(StoredSet, RefusalsKeepTheStoredSet) {
  TempDir tmp;
  const std::string dir = tmp.path() + "\\host";
  ASSERT_EQ(ReplaceStoredSet(dir, setOf("kept")), std::nullopt);
  // A file name the system refuses fails the new set before anything is swapped.
  MaybeError refused = ReplaceStoredSet(dir, {{"ca.pem", "ca x", 0644}, {"bad|name", "x", 0644}});
  ASSERT_TRUE(refused.has_value());
  EXPECT_THAT(refused->message, ::testing::HasSubstr("bad|name"));
  EXPECT_THAT(texts(ReadStoredSet(dir, kNames)), ::testing::ElementsAre("ca kept", "cert kept", "key kept"));
  EXPECT_EQ(entries(tmp.path()), std::set<std::string>{"host"});

  const std::string file = tmp.path() + "\\plain";
  WriteFile(file, "a file");
  EXPECT_TRUE(ReplaceStoredSet(file, setOf("x")).has_value());
  EXPECT_EQ(ReadFile(file), "a file");

  std::vector<Result<std::string>> none = ReadStoredSet(tmp.path() + "\\none", {"cert.pem"});
  ASSERT_FALSE(none[0].ok());
  EXPECT_EQ(none[0].error->kind, ErrorKind::kNotExist);
}

// A reader and a writer at once: every read gives the three files of one set.
TEST(StoredSet, ReadersNeverSeeTwoSetsAtOnce) {
  TempDir tmp;
  const std::string dir = tmp.path() + "\\host";
  ASSERT_EQ(ReplaceStoredSet(dir, setOf("0")), std::nullopt);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(ReplaceStoredSet(dir, setOf(std::to_string(i))), std::nullopt);
    done = true;
  });
  int reads = 0;
  while (!done || reads < 20) {
    ++reads;
    std::vector<std::string> got = texts(ReadStoredSet(dir, kNames));
    const std::string token = got[0].substr(got[0].find(' ') + 1);
    EXPECT_EQ(got, (std::vector<std::string>{"ca " + token, "cert " + token, "key " + token}));
  }
  writer.join();
  EXPECT_THAT(texts(ReadStoredSet(dir, kNames)), ::testing::ElementsAre("ca 100", "cert 100", "key 100"));
}

}  // namespace
}  // namespace qc
