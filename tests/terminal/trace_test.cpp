/*
 * Drives the trace loggers end to end and compares what reaches a file or the standard descriptors
 * with exact text. A setting string selects the destination: nowhere, standard error or a file
 * that is appended to. The fixture gives each test a directory of its own, and descriptor
 * redirects capture the output of loggers that write to the process's streams. The process-wide
 * logger is the one piece of shared state, and InitLogger chooses it anew from the environment.
 */
#include "terminal/trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "fd_redirect.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using qc::testing::FdRedirect;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The leading colons are needed: inside qc, plain testing finds the project's own qc::testing
// namespace first.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs that share the temporary directory out of each
    // other's files.
    dir_ = fs::temp_directory_path() / ("qc-trace-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(TraceTest, RecordsTakeTheTextFormsOfTheirOperands) {
  struct Case {
    void (*write)(Printer&);
    std::string record;
  };
  const Case cases[] = {
      {[](Printer& p) {
         p.Print({"a", "b"});
       },
       "ab\n"},
      {[](Printer& p) {
         p.Print({1, 2});
       },
       "1 2\n"},  // a blank only between two non-texts
      {[](Printer& p) {
         p.Print({"a", 1, 2, "b", true});
       },
       "a1 2btrue\n"},
      {[](Printer& p) { p.Print({}); }, "\n"},
      {[](Printer& p) {
         p.Println({"a", 1, "b"});
       },
       "a 1 b\n"},
      {[](Printer& p) { p.Println({}); }, "\n"},
      {[](Printer& p) {
         p.Printf("%s=%d", {"n", 5});
       },
       "n=5\n"},
      {[](Printer& p) { p.Printf("ends in a newline\n", {}); }, "ends in a newline\n"},
      {[](Printer& p) { p.Printf("%v", {"100%\n"}); }, "100%\n"},
  };
  for (const auto& c : cases) {
    fs::path file = dir_ / "trace.log";
    // A file logger appends, so a file left by the previous case would put its record in front of
    // this one.
    fs::remove(file);
    auto logger = NewFileLogger(file.string());
    c.write(*logger);
    // Read before Close, so a record must have reached the file by the time the write call
    // returns.
    EXPECT_EQ(readFile(file), c.record);
    EXPECT_FALSE(logger->Close().has_value());
  }
}

TEST_F(TraceTest, SettingChoosesWhereRecordsGo) {
  struct Case {
    std::string setting;
    bool toStderr;
  };
  // The words are matched without regard to letter case, and an empty setting counts as false.
  const Case cases[] = {{"", false},    {"false", false}, {"FALSE", false}, {"False", false},
                        {"true", true}, {"TRUE", true},   {"tRuE", true}};
  for (const auto& c : cases) {
    FdRedirect err(STDERR_FILENO);
    FdRedirect out(STDOUT_FILENO);
    auto logger = NewLogger(c.setting);
    logger->Println({"request", 1});
    logger->Printf("reply %s", {"200 OK"});
    EXPECT_EQ(err.text(), c.toStderr ? "request 1\nreply 200 OK\n" : "") << c.setting;
    EXPECT_EQ(out.text(), "") << c.setting;
  }
}

TEST_F(TraceTest, FileIsCreatedAndAppendedToByLaterRuns) {
  fs::path file = dir_ / "Trace.LOG";  // letter case of the path is kept
  // The mode of a new file depends on the process's umask. Fixing it at 022 makes the expected
  // rw-r--r-- independent of the caller's, which is put back before the checks.
  mode_t oldMask = ::umask(022);
  {
    auto first = NewLogger(file.string());
    first->Println({"first run"});
    static_cast<void>(first->Close());  // the file's content is checked below
  }
  {
    auto second = NewLogger(file.string());
    second->Println({"second run"});
    static_cast<void>(second->Close());  // the file's content is checked below
  }
  ::umask(oldMask);
  EXPECT_EQ(readFile(file), "first run\nsecond run\n");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(TraceTest, UnopenableFileIsReportedAndTracingGoesToStandardError) {
  // The directory "missing" is never created, so opening a file in it fails.
  std::string path = (dir_ / "missing" / "trace.log").string();
  FdRedirect err(STDERR_FILENO);
  auto logger = NewLogger(path);
  logger->Println({"later record"});
  EXPECT_EQ(err.text(), "An error occurred when creating log file '" + path + "':\nopen " + path +
                            ": no such file or directory\n\nlater record\n");
}

TEST_F(TraceTest, ClosedLoggerWritesNothingMoreAndReportsASecondClose) {
  fs::path file = dir_ / "trace.log";
  auto logger = NewFileLogger(file.string());
  logger->Println({"kept"});
  EXPECT_FALSE(logger->Close().has_value());
  logger->Println({"dropped"});
  EXPECT_EQ(readFile(file), "kept\n");
  EXPECT_TRUE(logger->Close().has_value());
}

TEST_F(TraceTest, RecordsFromThreadsNeverMix) {
  fs::path file = dir_ / "trace.log";
  auto logger = NewFileLogger(file.string());
  const std::string body(2000, 'r');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The loop variable t is captured by value because it changes while the threads run. The
    // logger and the body are shared by reference, which holds because the threads are joined
    // before either goes away.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 250; ++i) logger->Printf("%d%s", {t, body});
    });
  }
  for (auto& th : threads) th.join();
  std::istringstream records(readFile(file));
  std::string record;
  int count = 0;
  while (std::getline(records, record)) {
    ++count;
    // Dropping the one-digit thread number leaves the body. A record cut into another would fail
    // here, and a lost one would show in the count of 4 times 250.
    ASSERT_EQ(record.substr(1), body);
  }
  EXPECT_EQ(count, 1000);
}

TEST_F(TraceTest, ProcessLoggerIsChosenFromTheEnvironment) {
  fs::path file = dir_ / "process.log";
  ::setenv("HALCYRA_TRACE", file.string().c_str(), 1);
  InitLogger();
  Logger().Println({"traced"});
  EXPECT_EQ(readFile(file), "traced\n");
  ::unsetenv("HALCYRA_TRACE");
  // Choosing again with the variable unset replaces the file logger, so later records are
  // discarded and the file stays as it was.
  InitLogger();
  FdRedirect err(STDERR_FILENO);
  Logger().Println({"discarded"});
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(readFile(file), "traced\n");
}

}  // namespace
}  // namespace qc
