// Starting programs on Windows: the argument list survives the command line's quoting rules,
// the streams are wired as asked, and the search follows PATH and PATHEXT.
#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "argument_echo_win32.h"
#include "support/process.h"

namespace qc {
namespace {

using ::testing::HasSubstr;

// Sets or removes one variable for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    // getenv gives null for a variable that is not set, and saved_ then stays empty. The text is
    // copied before _putenv_s runs, since a change may invalidate the pointer.
    if (const char* old = std::getenv(name)) saved_ = old;
    ::_putenv_s(name_, value.c_str());
  }
  // An empty value makes _putenv_s remove the variable, so one that was not set before is unset
  // again.
  ~EnvVar() { ::_putenv_s(name_, saved_.c_str()); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  // Only the pointer is kept and the destructor uses it again, so the name must outlive the
  // object, as string literals do.
  const char* name_;
  std::string saved_;
};

TEST(ProcessTest, ArgumentsReachTheProgramUnchanged) {
  // No argument holds a newline, because the comparison below separates arguments by newlines. In
  // "a b\" the blank calls for quotes, and the final backslash must then be doubled or it would
  // escape the closing quote.
  const std::vector<std::string> args = {
      "plain",
      "",
      "a b",
      "tab\there",
      "quote\"inside",
      "\"",
      "back\\slash",
      "trailing\\",
      "trailing\\\\",
      "\\\"",
      "a b\\",
      "x\\\\\"y",
      "*",
      "%PATH%",
      "grüße ✓",
      "semi;colon&amp|pipe<>^",
  };
  std::vector<std::string> argv = {testing::OwnExecutable()};
  argv.insert(argv.end(), args.begin(), args.end());
  EnvVar echo("QC_TEST_ECHO_ARGS", "1");
  ProcessOptions capture;
  capture.out = StreamMode::Capture;
  ProcessResult run = RunProcess(argv, capture);
  ASSERT_TRUE(run.started) << run.startError;
  std::string expected;
  // The empty argument adds a bare newline, so an argument lost on the way shows up as a missing
  // line.
  for (const std::string& arg : args) expected += arg + "\n";
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(ProcessTest, InputIsFedAndTheExitStatusComesBack) {
  ProcessOptions options;
  options.in = StreamMode::Capture;
  options.out = StreamMode::Capture;
  options.input = "first line\r\nsecond line\r\n";
  ProcessResult run = RunProcess({"cmd", "/c", "more"}, options);
  ASSERT_TRUE(run.started) << run.startError;
  EXPECT_THAT(run.output, HasSubstr("second line"));

  // A non-zero status is not a failed start: started stays true and 7 arrives in exitStatus.
  ProcessResult failed = RunProcess({"cmd", "/c", "exit 7"});
  ASSERT_TRUE(failed.started) << failed.startError;
  EXPECT_EQ(failed.exitStatus, 7);
}

TEST(ProcessTest, SearchUsesPathAndPathextAndNamesTheVariable) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qc-search-test";
  // Leftovers of an aborted run must go first, since copy_file throws when its target exists.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "tool.exe");  // a directory is never the program
  std::filesystem::copy_file(testing::OwnExecutable(), dir / "cf.exe");
  std::filesystem::copy_file(testing::OwnExecutable(), dir / "curl.com");
  // The test directory stands before system32, so a curl found there must not win. For "cf" no
  // cf.com exists, and the second extension leads to cf.exe.
  EnvVar path("PATH", "relative;" + dir.string() + ";C:\\windows\\system32");
  EnvVar pathext("PATHEXT", ".COM;.EXE");

  Result<std::string> cf = LookPath("cf");
  ASSERT_TRUE(cf.ok()) << cf.error->message;
  EXPECT_EQ(cf.value, dir.string() + "\\cf.exe");
  Result<std::string> curl = LookPath("curl");
  ASSERT_TRUE(curl.ok()) << curl.error->message;
  EXPECT_EQ(curl.value, dir.string() + "\\curl.com");

  Result<std::string> missing = LookPath("docker");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error->message, "exec: \"docker\": executable file not found in %PATH%");
  EXPECT_FALSE(LookPath("tool").ok());
  EXPECT_TRUE(LookPath((dir / "cf").string()).ok());  // a path gets the extensions too
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qc
