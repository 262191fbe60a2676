// Paths as Windows forms them: both separators are read, the backslash is written, and the
// home directory's locations follow from "HOMEDRIVE" and "HOMEPATH".
#include <stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/locations.h"
#include "files/path_join.h"

namespace qc {
namespace {

TEST(PathJoin, CleansWithBothSeparators) {
  // A lone "/" also comes out as a backslash, and a ".." that has nothing before it to cancel is
  // kept.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "."},
      {"\\", "\\"},
      {"/", "\\"},
      {"a//b\\\\c", "a\\b\\c"},
      {"C:\\Users\\ann\\", "C:\\Users\\ann"},
      {"C:/Users/ann/../bob", "C:\\Users\\bob"},
      {".\\a\\.\\b\\.", "a\\b"},
      {"a\\..\\..\\b", "..\\b"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CleanPath(in), want) << in;
  EXPECT_EQ(JoinPath({"C:", "\\Users\\ann", ".halcyra"}), "C:\\Users\\ann\\.halcyra");
  EXPECT_EQ(JoinPath({"", ".halcyra"}), ".halcyra");
}

// Sets or removes one variable for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before set() runs, since changing the environment can invalidate the
    // pointer from getenv. A variable that was not set leaves saved_ empty, and the destructor
    // then removes it again.
    if (const char* old = std::getenv(name)) saved_ = old;
    set(value);
  }
  ~EnvVar() { set(saved_); }
  // A copy would restore the variable a second time, at the end of its own life.
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  // On Windows an empty value removes the variable, so nullopt and an empty string have the same
  // effect here.
  void set(const std::optional<std::string>& value) { ::_putenv_s(name_, value ? value->c_str() : ""); }
  // Only the pointer is kept, so the name must outlive the object; the string literals used below
  // do.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(Locations, HomeDriveAndPathFormTheBackslashPaths) {
  // The profile names another drive, so a home taken from USERPROFILE would show up as
  // "D:\profile".
  EnvVar drive("HOMEDRIVE", "C:"), path("HOMEPATH", "\\Users\\ann"), home("HOME", std::nullopt),
      profile("USERPROFILE", "D:\\profile"), halcyra("HALCYRA_HOME", std::nullopt);
  EXPECT_EQ(UserHomeDir(), "C:\\Users\\ann");
  EXPECT_EQ(PluginDir("Qel-Containers") + "\\config.json",
            "C:\\Users\\ann\\.halcyra\\plugins\\Qel-Containers\\config.json");
  EXPECT_EQ(DockerHome(), "C:\\Users\\ann\\.vyx");
  EXPECT_EQ(CertDirectory("https://containers-api.example"), "C:\\Users\\ann\\.vyx\\certs\\containers-api.example");
}

}  // namespace
}  // namespace qc
