/*
 * Drives a JSON settings store through files in a temporary directory and compares both the
 * returned values and the exact bytes left on disk. The fixture provides one file path; a test
 * either lets the store create that file or seeds it through StoreWith. The store loads on its
 * first operation, not on creation, so several tests issue a throwaway read before they disturb
 * the disk. Getters hand back a value together with an optional error, while setters return just
 * the optional error. Many messages are compared literally, down to their spacing, so rewording
 * one breaks these tests.
 */
#include "plugin/plugin_config.h"

#include <gtest/gtest.h>

#include "config_test_env.h"
#include "support/failure.h"

namespace qc {
namespace {

using testenv::ModeOf;
using testenv::ReadFile;
using testenv::TempDir;
using testenv::WriteFile;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Must stay the first member: dir is computed from tmp and file from dir, and members are
  // initialised in declaration order.
  TempDir tmp;
  std::string dir = tmp / "plugins/Qel-Containers";
  std::string file = dir + "/config.json";

  // Overwrites whatever an earlier call left at the same path. The returned store has not read the
  // content yet, so bad content shows up at its first operation and not here.
  std::unique_ptr<PluginConfig> StoreWith(const std::string& content) {
    WriteFile(file, content);
    return NewPluginConfig(file);
  }
};

// A read of an absent key is enough to create the directory and an empty object, yet it still
// reports the key as missing. The default does not hide that error: the caller receives both "X"
// and a not-exist error.
TEST_F(SettingsStoreTest, FirstUseCreatesTheFileAndMissingKeysAreNotExist) {
  auto store = NewPluginConfig(file);
  EXPECT_FALSE(std::filesystem::exists(file));  // nothing happens before the first operation

  Result<std::string> got = store->GetString("reg_host");
  EXPECT_EQ(got.value, "");
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->message, "Failed to get the value of 'reg_host' - path not found");
  EXPECT_TRUE(store->IsNotExist(got.error));
  EXPECT_EQ(ReadFile(file), "{}");
  // Modes are compared just where the platform has permission bits; there, directory and file
  // belong to the owner alone.
  if (testenv::kPermissionBits) {
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_EQ(ModeOf(file), 0600u);
  }

  Result<std::string> withDefault = store->GetStringWithDefault("missing", "X");
  EXPECT_EQ(withDefault.value, "X");
  EXPECT_TRUE(store->IsNotExist(withDefault.error));
}

// One path and what each of the four getters must give for it. An empty error text means success;
// on failure the value is the zero value of its kind: "", 0 or false.
struct TypedCase {
  std::string path;
  std::string str, strErr;
  double num;
  std::string numErr;
  int64_t integer;
  std::string intErr;
  bool flag;
  std::string flagErr;
};

TEST_F(SettingsStoreTest, TypedGettersReturnTheirKindOrTheDefault) {
  auto store = StoreWith(R"({"s": "text", "n": 5, "f": 2.5, "big": 1e300, "b": true, "z": null,
                             "whole": 7.0, "obj": {"inner": "v"}})");
  const std::string nf = "path not found", ut = "unexpected type";
  // The numbers separate GetInt from GetFloat. 5 and 7.0 are whole and satisfy both; 2.5 has a
  // fraction and 1e300 is far beyond int64_t, so GetFloat returns them and GetInt refuses. The
  // null key exists, which makes it "unexpected type" and not "path not found".
  const std::vector<TypedCase> cases = {
      {"s", "text", "", 0, ut, 0, ut, false, ut},   {"n", "", ut, 5, "", 5, "", false, ut},
      {"f", "", ut, 2.5, "", 0, ut, false, ut},     {"whole", "", ut, 7, "", 7, "", false, ut},
      {"big", "", ut, 1e300, "", 0, ut, false, ut}, {"b", "", ut, 0, ut, 0, ut, true, ""},
      {"z", "", ut, 0, ut, 0, ut, false, ut},       {"obj.inner", "v", "", 0, ut, 0, ut, false, ut},
      {"obj", "", ut, 0, ut, 0, ut, false, ut},     {"nope", "", nf, 0, nf, 0, nf, false, nf},
  };
  // Strips the "Failed to get the value of ..." wrapper by going to the cause, so one short text
  // can be expected for any path.
  auto errText = [](const MaybeError& e) {
    if (!e) return std::string();
    return e->cause ? e->cause->message : e->message;  // the cause of a get error
  };
  for (const TypedCase& c : cases) {
    auto s = store->GetString(c.path);
    EXPECT_EQ(s.value, c.str) << c.path;
    EXPECT_EQ(errText(s.error), c.strErr) << c.path;
    auto f = store->GetFloat(c.path);
    EXPECT_EQ(f.value, c.num) << c.path;
    EXPECT_EQ(errText(f.error), c.numErr) << c.path;
    auto i = store->GetInt(c.path);
    EXPECT_EQ(i.value, c.integer) << c.path;
    EXPECT_EQ(errText(i.error), c.intErr) << c.path;
    auto b = store->GetBool(c.path);
    EXPECT_EQ(b.value, c.flag) << c.path;
    EXPECT_EQ(errText(b.error), c.flagErr) << c.path;
  }
  // A wrong kind keeps the caller's default and is not "not exist".
  auto wrong = store->GetIntWithDefault("f", 42);
  EXPECT_EQ(wrong.value, 42);
  EXPECT_FALSE(store->IsNotExist(wrong.error));
  EXPECT_EQ(store->GetBoolWithDefault("s", true).value, true);
  EXPECT_EQ(store->GetFloatWithDefault("nope", 1.5).value, 1.5);
}

// The whole object is compared as parsed JSON, so key order does not matter. A malformed path such
// as "a b" must not count as "not exist", and neither must the absence of an error.
TEST_F(SettingsStoreTest, GetOfTheEmptyPathIsTheWholeObject) {
  auto store = StoreWith(R"({"b": 1, "a": {"c": [true]}})");
  EXPECT_EQ(store->Get("").value, nlohmann::json::parse(R"({"a": {"c": [true]}, "b": 1})"));
  Result<nlohmann::json> bad = store->Get("a b");
  EXPECT_EQ(bad.error->message, "Failed to get the value of 'a b' - invalid path");
  EXPECT_FALSE(store->IsNotExist(bad.error));
  EXPECT_FALSE(store->IsNotExist(std::nullopt));
}

TEST_F(SettingsStoreTest, SetRewritesTheWholeFileSorted) {
  auto store = NewPluginConfig(file);
  ASSERT_FALSE(store->Set("b", "x<y"));
  // The parent has to be stored first: Set does not create missing parents, so "a.n" without "a"
  // would fail with "path not found".
  ASSERT_FALSE(store->Set("a", nlohmann::json::object()));
  ASSERT_FALSE(store->Set("a.n", 3));
  EXPECT_EQ(ReadFile(file), "{\n  \"a\": {\n    \"n\": 3\n  },\n  \"b\": \"x\\u003cy\"\n}");

  // A second store on the same file reads what the first wrote.
  EXPECT_EQ(NewPluginConfig(file)->GetString("b").value, "x<y");
}

TEST_F(SettingsStoreTest, SetErrorsNameThePathAndLeaveTheFileAlone) {
  auto store = StoreWith("{\"a\": 1}");
  // Three different refusals: a parent that is missing, an empty path, and a parent that is a
  // number and cannot hold a key.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x.b", "Failed to set the value of 'x.b' -  path not found"},
      {"", "Failed to set the value of '' -  invalid path"},
      {"a.b", "Failed to set the value of 'a.b' -  path type not matched"},
  };
  for (const auto& [path, message] : cases) {
    MaybeError err = store->Set(path, "v");
    ASSERT_TRUE(err) << path;
    EXPECT_EQ(err->message, message);
  }
  // The compact spelling has to survive. A save of the same data would have spread it over several
  // indented lines, so this also catches a needless rewrite.
  EXPECT_EQ(ReadFile(file), "{\"a\": 1}");
}

// The store has to be loaded before its directory is destroyed; otherwise Set would run into the
// load and not into the save that is tested here.
TEST_F(SettingsStoreTest, FailedSaveKeepsTheChangeInMemoryOnly) {
  auto store = StoreWith("{}");
  ASSERT_FALSE(store->GetString("k").ok());  // loads now
  // Replace the directory by a file so that no temporary file can be created beside it.
  std::filesystem::remove_all(dir);
  WriteFile(dir, "not a directory");
  MaybeError err = store->Set("k", "v");
  ASSERT_TRUE(err);
  // rfind with position 0 is a prefix test. The rest of the message is the reason for the failed
  // write, which is left open.
  EXPECT_EQ(err->message.rfind("Failed to set the value of 'k' -  ", 0), 0u) << err->message;
  EXPECT_EQ(store->GetString("k").value, "v");
  EXPECT_EQ(ReadFile(dir), "not a directory");
}

TEST_F(SettingsStoreTest, SetAllWritesWhatSetsOfEachInTurnWrite) {
  // The order carries meaning: "a" comes before "a.n", which needs it as a parent, and "b" appears
  // twice so that the later value, "last", has to win.
  const std::vector<std::pair<std::string, nlohmann::json>> values = {
      {"b", "x<y"}, {"a", nlohmann::json::object()}, {"a.n", 3}, {"b", "last"}, {"c", ""}};
  auto each = NewPluginConfig(tmp / "each/config.json");
  for (const auto& [path, value] : values) ASSERT_FALSE(each->Set(path, value)) << path;
  auto all = NewPluginConfig(file);
  ASSERT_FALSE(all->SetAll(values));
  EXPECT_EQ(ReadFile(file), ReadFile(tmp / "each/config.json"));
  EXPECT_EQ(ReadFile(file), "{\n  \"a\": {\n    \"n\": 3\n  },\n  \"b\": \"last\",\n  \"c\": \"\"\n}");
}

// The error is the first a Set of each path in turn would have met: a refused path before any
// stored one is named with its own error, else the write's failure is named after the first
// stored path. Refused paths keep none of the others out of the file or the store.
TEST_F(SettingsStoreTest, SetAllReportsTheFirstFailureInOrder) {
  struct Case {
    std::vector<std::string> paths;
    bool writable;
    std::string message;  // its start
  } cases[] = {
      {{"x.b", "k", "y.c"}, true, "Failed to set the value of 'x.b' -  path not found"},
      {{"k", "x.b"}, true, "Failed to set the value of 'x.b' -  path not found"},
      {{"x.b", "k"}, false, "Failed to set the value of 'x.b' -  path not found"},
      {{"k", "x.b", "m"}, false, "Failed to set the value of 'k' -  "},
      {{"k", "m"}, false, "Failed to set the value of 'k' -  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paths.front() + (c.writable ? " writable" : " unwritable"));
    // An unwritable row leaves a plain file at this path, which would keep the next StoreWith from
    // placing its file below it.
    std::filesystem::remove_all(dir);
    auto store = StoreWith("{}");
    ASSERT_FALSE(store->GetString("k").ok());  // loads now
    if (!c.writable) {
      std::filesystem::remove_all(dir);
      WriteFile(dir, "not a directory");
    }
    std::vector<std::pair<std::string, nlohmann::json>> values;
    for (const std::string& path : c.paths) values.emplace_back(path, "v");
    MaybeError err = store->SetAll(values);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message.rfind(c.message, 0), 0u) << err->message;
    // Holds in all rows: neither a refused neighbour nor a failed write removes "k" from memory.
    EXPECT_EQ(store->GetString("k").value, "v");
    if (c.writable) {
      // A fresh store has nothing in memory, so this value can come from the disk alone.
      EXPECT_EQ(NewPluginConfig(file)->GetString("k").value, "v");
    }
  }
}

TEST_F(SettingsStoreTest, UnusableFileEndsTheCommandWithTheLoadError) {
  // The first two are valid JSON but not objects; the third does not parse.
  const std::vector<std::string> contents = {"[1, 2]", "\"text\"", "{broken"};
  for (const std::string& content : contents) {
    auto store = StoreWith(content);
    try {
      static_cast<void>(store->GetString("k"));  // expected to throw
      ADD_FAILURE() << "no failure for " << content;
    } catch (const CommandFailure& f) {
      EXPECT_NE(f.message().find(file), std::string::npos) << f.message();
    }
    // The rejected content stays as it was and is not replaced by an empty object, so the user can
    // still repair it.
    EXPECT_EQ(ReadFile(file), content);
  }
  // A null document is an empty object.
  auto store = StoreWith("null");
  EXPECT_EQ(store->Get("").value, nlohmann::json::object());
}

}  // namespace
}  // namespace qc
