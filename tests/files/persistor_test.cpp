#include "files/persistor.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "files/file_io.h"
#include "config_test_env.h"
#include "file_size_limit.h"

namespace qc {
namespace {

using testing::FileSizeLimit;
using testenv::ModeOf;
using testenv::ReadFile;
using testenv::TempDir;
using testenv::WriteFile;

size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(DiskPersistor, SaveCreatesPrivateDirectoriesAndFileThenRewritesInPlace) {
  TempDir tmp;
  const std::string file = tmp / "a/b/config.json";
  DiskPersistor p(file);

  json::Json record = json::Json::object();
  record["Zeta"] = "z<&>";
  record["Alpha"] = json::Json::array({1, 2});
  ASSERT_FALSE(p.Save(record));
  EXPECT_EQ(ModeOf(tmp / "a"), 0700u);
  EXPECT_EQ(ModeOf(tmp / "a/b"), 0700u);
  EXPECT_EQ(ModeOf(file), 0600u);
  // Field order kept, two blanks per level, no trailing newline, the plug-in's escapes.
  EXPECT_EQ(ReadFile(file), "{\n  \"Zeta\": \"z\\u003c\\u0026\\u003e\",\n  \"Alpha\": [\n    1,\n    2\n  ]\n}");

  // A second save rewrites the file, keeps the directory and the file's own mode.
  ::chmod((tmp / "a/b").c_str(), 0750);
  ::chmod(file.c_str(), 0640);
  json::SortedJson sorted = {{"b", 1}, {"a", 2}};
  ASSERT_FALSE(p.Save(sorted));
  EXPECT_EQ(ReadFile(file), "{\n  \"a\": 2,\n  \"b\": 1\n}");
  EXPECT_EQ(ModeOf(tmp / "a/b"), 0750u);
  EXPECT_EQ(ModeOf(file), 0640u);
  EXPECT_EQ(EntriesIn(tmp / "a/b"), 1u);
}

TEST(DiskPersistor, LoadMergesObjectsAndReportsMissingAndBrokenFiles) {
  TempDir tmp;
  DiskPersistor missing(tmp / "none.json");
  json::SortedJson value = {{"keep", 1}};
  MaybeError err = missing.Load(value);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kNotExist);
  EXPECT_NE(err->message.find("none.json"), std::string::npos);
  EXPECT_EQ(value, (json::SortedJson{{"keep", 1}}));

  WriteFile(tmp / "obj.json", R"({"new": "x", "keep": 2})");
  value = {{"keep", 1}, {"other", true}};
  ASSERT_FALSE(DiskPersistor(tmp / "obj.json").Load(value));
  EXPECT_EQ(value, (json::SortedJson{{"keep", 2}, {"new", "x"}, {"other", true}}));

  WriteFile(tmp / "null.json", "null");
  ASSERT_FALSE(DiskPersistor(tmp / "null.json").Load(value));
  EXPECT_EQ(value["other"], true);

  WriteFile(tmp / "list.json", "[1]");
  ASSERT_FALSE(DiskPersistor(tmp / "list.json").Load(value));
  EXPECT_EQ(value, json::SortedJson::array({1}));

  WriteFile(tmp / "bad.json", "{\"a\": ");
  value = json::SortedJson::object();
  err = DiskPersistor(tmp / "bad.json").Load(value);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ErrorKind::kJson);
  EXPECT_EQ(value, json::SortedJson::object());

  // A directory in place of the file is a read error, not "does not exist".
  std::filesystem::create_directory(tmp / "dir.json");
  err = DiskPersistor(tmp / "dir.json").Load(value);
  ASSERT_TRUE(err);
  EXPECT_NE(err->kind, ErrorKind::kNotExist);
}

TEST(DiskPersistor, FailedWriteLeavesThePreviousFileIntactAndNoTemporaryFile) {
  TempDir tmp;
  const std::string file = tmp / "config.json";
  const std::string old = "{\n  \"reg_host\": \"registry.old\"\n}";
  WriteFile(file, old);

  json::SortedJson big = {{"reg_host", std::string(4096, 'x')}};
  MaybeError err;
  {
    FileSizeLimit limit(64);
    err = DiskPersistor(file).Save(big);
  }
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("write " + file), std::string::npos) << err->message;
  EXPECT_EQ(ReadFile(file), old);
  EXPECT_EQ(EntriesIn(tmp.path()), 1u);
}

TEST(DiskPersistor, SaveFailuresReportTheirCauseAndTouchNothing) {
  TempDir tmp;
  // The parent of the file is a regular file: no directory can be made there.
  WriteFile(tmp / "plain", "keep me");
  MaybeError err = DiskPersistor(tmp / "plain/config.json").Save(json::SortedJson::object());
  ASSERT_TRUE(err);
  EXPECT_EQ(ReadFile(tmp / "plain"), "keep me");

  // The target is a non-empty directory: the final rename fails and the temporary is removed.
  WriteFile(tmp / "target/inner", "inner");
  err = DiskPersistor(tmp / "target").Save(json::SortedJson::object());
  ASSERT_TRUE(err);
  EXPECT_EQ(ReadFile(tmp / "target/inner"), "inner");
  EXPECT_EQ(EntriesIn(tmp.path()), 2u);
}

TEST(WriteFileAtomically, ReplacesTheTargetOfASymbolicLink) {
  TempDir tmp;
  WriteFile(tmp / "real.json", "old");
  std::filesystem::create_symlink(tmp / "real.json", tmp / "link.json");
  ASSERT_FALSE(WriteFileAtomically(tmp / "link.json", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(tmp / "link.json"));
  EXPECT_EQ(ReadFile(tmp / "real.json"), "new");
}

// A replacement gives the file exactly the mode it had, whatever the file-creation mask; a
// failure names the path as the caller gave it (the link, not its target), with the kind of
// its cause.
TEST(WriteFileAtomically, KeepsTheModeExactlyAndNamesThePathAsGiven) {
  TempDir tmp;
  WriteFile(tmp / "real.json", "old");
  ::chmod((tmp / "real.json").c_str(), 0644);
  std::filesystem::create_symlink(tmp / "real.json", tmp / "link.json");
  const mode_t mask = ::umask(077);
  MaybeError err = WriteFileAtomically(tmp / "link.json", "new");
  ::umask(mask);
  ASSERT_FALSE(err);
  EXPECT_EQ(ModeOf(tmp / "real.json"), 0644u);

  {
    FileSizeLimit limit(2);
    err = WriteFileAtomically(tmp / "link.json", "longer");
  }
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "write " + (tmp / "link.json") + ": File too large");
  EXPECT_EQ(err->kind, ErrorKind::kIo);
  EXPECT_EQ(ReadFile(tmp / "real.json"), "new");

  err = WriteFileAtomically(tmp / "none/config.json", "x");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "open " + (tmp / "none/config.json") + ": No such file or directory");
  EXPECT_EQ(err->kind, ErrorKind::kNotExist);
}

// Local configuration files hold a few levels; one nested beyond the limit is refused, naming
// the file, without touching what the caller holds.
TEST(DiskPersistor, LoadRefusesDocumentsNestedBeyondTheLimit) {
  TempDir tmp;
  const std::string file = tmp / "config.json";
  auto nested = [](size_t depth) {  // an object holding lists: `depth` levels in all
    return "{\"deep\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  DiskPersistor p(file);
  json::SortedJson loaded = {{"kept", true}};

  WriteFile(file, nested(kMaxLocalDocumentDepth));
  EXPECT_FALSE(p.Load(loaded));
  EXPECT_TRUE(loaded.contains("deep"));

  for (size_t depth : {kMaxLocalDocumentDepth + 1, size_t{9999}}) {
    SCOPED_TRACE(depth);
    loaded = {{"kept", true}};
    WriteFile(file, nested(depth));
    MaybeError err = p.Load(loaded);
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->message, file + ": the document is nested deeper than 64 levels");
    EXPECT_EQ(err->kind, ErrorKind::kJson);
    EXPECT_EQ(loaded, (json::SortedJson{{"kept", true}}));
  }
}

}  // namespace
}  // namespace qc
