// Standard output's buffer: held until a flush point, and in the order written beside standard
// error, a trace and a started program when all of them go to one file (as "2>&1" gives).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "support/failure.h"
#include "support/process.h"
#include "terminal/console.h"

namespace qc {
namespace {

// Standard output and standard error both on one temporary file for the object's life.
class SharedOutput {
 public:
  SharedOutput() {
    FlushStdout();  // nothing held from before lands in the file
    char name[] = "/tmp/qc-out-XXXXXX";
    const int file = ::mkstemp(name);
    if (file < 0) throw std::runtime_error("mkstemp failed");
    path_ = name;
    savedOut_ = ::dup(STDOUT_FILENO);
    savedErr_ = ::dup(STDERR_FILENO);
    ::dup2(file, STDOUT_FILENO);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
  }
  ~SharedOutput() {
    FlushStdout();
    ::dup2(savedOut_, STDOUT_FILENO);
    ::dup2(savedErr_, STDERR_FILENO);
    ::close(savedOut_);
    ::close(savedErr_);
    ::unlink(path_.c_str());
  }
  // What the file holds now (nothing is flushed for it).
  std::string text() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

 private:
  std::string path_;
  int savedOut_ = -1, savedErr_ = -1;
};

class StdoutBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    // As start-up sets them up.
    SetBeforeProgramStarts(FlushStdoutQuietly);
    std::cerr.tie(&StdoutStream());
  }
  void TearDown() override {
    SetBeforeProgramStarts(nullptr);
    std::cerr.tie(nullptr);
    WriteStdoutLineByLine(false);
  }
};

TEST_F(StdoutBuffer, HeldOutputGoesOutBeforeWhatMustFollowIt) {
  const struct {
    const char* what;
    std::function<void()> act;
    std::string after;  // the file after the act
  } cases[] = {
      {"standard error", [] { WriteStderr("failure\n"); }, "line\nfailure\n"},
      {"a trace on standard error", [] { WriteFd(STDERR_FILENO, "trace\n"); }, "line\ntrace\n"},
      {"std::cerr", [] { std::cerr << "usage\n"
                                   << std::flush; }, "line\nusage\n"},
      {"a started program",
       [] {
         ProcessResult run = RunProcess({"sh", "-c", "echo child; echo child-err >&2"});
         ASSERT_TRUE(run.started) << run.startError;
       },
       "line\nchild\nchild-err\n"},
      {"a question",
       [] {
         WriteStdout("Name> ");
         FlushStdout();
       },
       "line\nName> "},
      {"the ending's check", [] { EXPECT_FALSE(StdoutWriteError()); }, "line\n"},
      {"the stream's flush", [] { StdoutStream().flush(); }, "line\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SharedOutput out;
    WriteStdout("line\n");
    EXPECT_EQ(out.text(), "") << "held until a flush point";
    c.act();
    EXPECT_EQ(out.text(), c.after);
  }
}

TEST_F(StdoutBuffer, ManyLinesGoOutInBlocksInOrder) {
  SharedOutput out;
  std::string all;
  for (int i = 0; i < 60000; ++i) {
    const std::string line = "volume-" + std::to_string(i) + "\n";
    WriteStdout(line);
    all += line;
  }
  const std::string early = out.text();
  EXPECT_GT(early.size(), 0u) << "a full block is written without waiting for the end";
  EXPECT_LT(early.size(), all.size()) << "the last lines are still held";
  EXPECT_TRUE(early == all.substr(0, early.size())) << "the lines written are the first ones, in order";
  WriteStdout(std::string(300000, 'x'));  // larger than a block: written at once, after what was held
  EXPECT_TRUE(out.text() == all + std::string(300000, 'x')) << "out of order or incomplete";
}

TEST_F(StdoutBuffer, OnATerminalEachWriteGoesOutAtOnce) {
  SharedOutput out;
  WriteStdoutLineByLine(true);
  WriteStdout("first\n");
  EXPECT_EQ(out.text(), "first\n");
  WriteStdout("Name> ");
  EXPECT_EQ(out.text(), "first\nName> ");
}

TEST_F(StdoutBuffer, TransferPiecesGoOutAtOnceAfterWhatWasHeld) {
  SharedOutput out;
  WriteStdout("before\n");
  EXPECT_TRUE(TryWriteStdout("piece"));
  EXPECT_EQ(out.text(), "before\npiece");
}

// A write error found by a flush that must not raise ends the command at the next write, once;
// the reason is kept for the ending. Run in a child process: the failure is the process's for
// good.
TEST_F(StdoutBuffer, AFailureFoundByAQuietFlushIsRaisedByTheNextWrite) {
  EXPECT_EXIT(
      {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
        WriteStdout("held\n");  // nothing written yet: no failure
        WriteStderr("");        // flushes: the write fails, quietly
        int raised = 0;
        for (int i = 0; i < 3; ++i) {
          try {
            WriteStdout("more\n");
          } catch (const CommandFailure& failure) {
            if (failure.status() == 1) ++raised;
          }
        }
        MaybeError reason = StdoutWriteError();
        std::exit(raised == 1 && reason &&
                          reason->message == "Could not write to standard output: No space left on device"
                      ? 0
                      : 10 + raised);
      },
      ::testing::ExitedWithCode(0), "");
}

// A failure the caller was told of (a transfer's piece) is the caller's to handle: no later
// write raises it again.
TEST_F(StdoutBuffer, AFailureToldToTheCallerIsNotRaisedAgain) {
  EXPECT_EXIT(
      {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
        const bool written = TryWriteStdout("piece");
        bool raised = false;
        try {
          WriteStdout("\n");
        } catch (const CommandFailure&) {
          raised = true;
        }
        std::exit(!written && !raised && StdoutWriteError() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A write through the stream that fails turns the stream bad, and EndCommandIfBroken ends the
// command for it, once: made good again, the stream drops what the command's ending writes
// without going bad again. The reason is kept for the ending.
TEST_F(StdoutBuffer, AFailedWriteThroughTheStreamEndsTheCommandOnce) {
  EXPECT_EXIT(
      {
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
        WriteStdoutLineByLine(true);  // written at once: the write fails now
        std::ostream& out = StdoutStream();
        out << "line\n";
        const bool wentBad = out.bad();
        int ended = 0;
        for (int i = 0; i < 2; ++i) {
          try {
            EndCommandIfBroken(out);
          } catch (const CommandFailure& failure) {
            if (failure.status() == 1) ++ended;
          }
          out << "ending\n";
        }
        MaybeError reason = StdoutWriteError();
        const bool kept = reason && reason->message == "Could not write to standard output: No space left on device";
        std::exit(wentBad && ended == 1 && out.good() && kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qc
