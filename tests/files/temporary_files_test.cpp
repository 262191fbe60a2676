// Temporary names of a replaced file: which entries count as one, whose process they name, and
// that only those of ended processes are removed.
#include "files/temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "files/path_join.h"
#include "support/process_presence.h"

namespace qc {
namespace {

// An entry has an owner only when it is a dot, the file's name, ".tmp", digits, "-" and digits,
// with nothing after: ".config.json.tmp123-0" gives 123. The last case holds a number too large
// for unsigned long, which must give no owner rather than a wrapped or clamped one.
TEST(TemporaryFiles, OnlyExactTemporaryNamesOfTheFileHaveAnOwner) {
  struct Case {
    const char* entry;
    std::optional<unsigned long> owner;
  } cases[] = {
      {".config.json.tmp123-0", 123},
      {".config.json.tmp7-42", 7},
      {".config.json.tmp123-", std::nullopt},
      {".config.json.tmp-0", std::nullopt},
      {".config.json.tmp123-0x", std::nullopt},
      {".config.json.tmp123-0.bak", std::nullopt},
      {".config.json.tmpabc-0", std::nullopt},
      {"config.json.tmp123-0", std::nullopt},
      {".other.json.tmp123-0", std::nullopt},
      {".config.jsonx.tmp123-0", std::nullopt},
      {".config.json", std::nullopt},
      {"config.json", std::nullopt},
      {".config.json.tmp99999999999999999999999-0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(TemporaryOwner(c.entry, "config.json"), c.owner);
  }
}

// The prefix stops just before the final number, so adding "5" makes a whole name. Reading it back
// with TemporaryOwner keeps the writing and the reading of names in step.
TEST(TemporaryFiles, PrefixNamesThisProcessBesideTheTarget) {
  const std::string target = JoinPath({"some", "dir", "config.json"});
  const std::string name = TemporaryPrefix(target) + "5";
  EXPECT_EQ(name, JoinPath({"some", "dir", ".config.json.tmp" + std::to_string(CurrentProcessId()) + "-5"}));
  // TemporaryOwner takes a bare entry name, so the directory is cut off first.
  EXPECT_EQ(TemporaryOwner(name.substr(name.find_last_of(kPathSeparators) + 1), "config.json"), CurrentProcessId());
}

// The test's own process is the one process sure to be running here.
TEST(TemporaryFiles, ThisProcessIsPresent) { EXPECT_FALSE(ProcessIsGone(CurrentProcessId())); }

}  // namespace
}  // namespace qc
