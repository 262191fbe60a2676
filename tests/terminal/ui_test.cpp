/*
 * Checks the terminal UI's messages, questions and password entry, along with the texts for wrong
 * usage and command help. Messages go to the stream handed to NewUI, while questions go straight
 * to the process's standard output, so tests of questions capture that descriptor and look at the
 * stream separately. Answers come from the input stream, and a console object decides whether a
 * password may be asked for at all. Colour support is process-wide and is reset around each
 * fixture test.
 */
#include "terminal/ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "support/failure.h"
#include "terminal/usage_failure.h"
#include "fd_redirect.h"
#include "terminal/color.h"
#include "terminal/console.h"

namespace qc {
namespace {

using qc::testing::FdRedirect;

const std::string kLongUsageLine =
    "The command options or arguments were specified incorrectly. Review the following usage information and "
    "try entering the command again.\n";

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { setColors(false); }
  void TearDown() override { setColors(false); }
  static void setColors(bool on) {
    ::setenv("HALCYRA_COLOR", on ? "true" : "false", 1);
    ::unsetenv("NO_COLOR");  // a NO_COLOR of the caller's environment would veto the colours
    // Changing the variables is not enough: the colour setting is worked out from them here.
    InitColorSupport();
  }
  std::istringstream in;
  std::ostringstream out;
};

TEST_F(UiTest, MessagesAndMarkersEndInOneNewline) {
  struct Case {
    bool colors;
    void (*op)(UI&);
    std::string expected;
  };
  const Case cases[] = {
      {false, [](UI& ui) { ui.Say("plain %s 100%"); }, "plain %s 100%\n"},
      {false, [](UI& ui) { ui.Say(""); }, "\n"},
      {false, [](UI& ui) { ui.Warn("disk 95% full"); }, "disk 95% full\n"},
      {false, [](UI& ui) { ui.Prompt("next"); }, "next\n"},
      {false, [](UI& ui) { ui.Ok(); }, "OK\n"},
      {true, [](UI& ui) { ui.Ok(); }, "\x1b[1;32mOK\x1b[0m\n"},
      {true, [](UI& ui) { ui.Warn("careful"); }, "\x1b[1;35mcareful\x1b[0m\n"},
      {true, [](UI& ui) { ui.Prompt("next"); }, "\x1b[1;36mnext\x1b[0m\n"},
      {true, [](UI& ui) { ui.Say("plain"); }, "plain\n"},
  };
  for (const auto& c : cases) {
    // Has to come before the operation runs, since the setting left by the previous case would
    // otherwise decide the codes. The expected strings show that the reset code precedes the
    // newline and that Say adds no colour.
    setColors(c.colors);
    std::ostringstream sink;
    auto ui = NewUI(in, sink);
    c.op(*ui);
    EXPECT_EQ(sink.str(), c.expected);
  }
}

// The usage block is printed by the dispatcher, uncoloured, as the failure's message followed
// by a newline.
TEST(IncorrectUsage, TheUsageBlockEndsTheCommandWithStatusOne) {
  CommandFailure failure = IncorrectUsage("halcyra qc info");
  EXPECT_EQ(failure.status(), 1);
  EXPECT_FALSE(failure.leadsWithFailed());
  // The message itself lacks the final newline. Adding it here gives the block as it appears once
  // the dispatcher has printed it.
  EXPECT_EQ(failure.message() + "\n", "Incorrect Usage.\n" + kLongUsageLine + "\nUSAGE:\n   halcyra qc info\n\n");
}

TEST(IncorrectUsage, WithAParsedCommandLineItShowsTheCurrentCommandsHelp) {
  // The current command is given by its short name, d, and the help still shows the full name,
  // deploy. Having a long description and an option brings in the DESCRIPTION and OPTIONS
  // sections, and the option also adds "[command options]" to the usage line.
  UsageContext context{{{"scale", "s", "Change the instance count", "", {}},
                        {"deploy", "d", "Deploy an image", "Pushes and starts the image.", {"--force\tskip checks"}}},
                       "d"};
  CommandFailure failure = IncorrectUsage(context);
  EXPECT_EQ(failure.status(), 1);
  EXPECT_EQ(failure.message() + "\n",
            "Incorrect Usage.\n" + kLongUsageLine + "\n" +
                "NAME:\n   deploy - Deploy an image\n\nUSAGE:\n   command deploy [command options] [arguments...]\n\n"
                "DESCRIPTION:\n   Pushes and starts the image.\n\nOPTIONS:\n   --force\tskip checks\n   \n\n");
}

TEST(CommandHelp, ListsOnlyTheSectionsTheCommandHasAndNamesAnUnknownOne) {
  // With neither a long description nor options, both sections and the "[command options]" part
  // disappear.
  UsageContext context{{{"scale", "", "Change the instance count", "", {}}}, "scale"};
  EXPECT_EQ(CommandHelpText(context),
            "NAME:\n   scale - Change the instance count\n\nUSAGE:\n   command scale [arguments...]\n");
  context.current = "nope";
  EXPECT_EQ(CommandHelpText(context), "No help topic for 'nope'\n");
  context.current = "";  // an empty short name matches nothing
  EXPECT_EQ(CommandHelpText(context), "No help topic for ''\n");
}

TEST_F(UiTest, AskWritesTheQuestionToStandardOutputAndReadsOneTrimmedLine) {
  struct Case {
    std::string input, answer;
  };
  // Blanks, tabs and a carriage return are trimmed from the ends only, so the inner blank
  // survives. An empty line, a partial line and the end of input all give the same empty answer,
  // which a caller cannot tell apart.
  const Case cases[] = {
      {"yes\n", "yes"},
      {"  spaced answer \t\r\n", "spaced answer"},
      {"first\nsecond\n", "first"},
      {"\n", ""},
      {"typed but never ended", ""},  // a partial line is discarded
      {"", ""},
  };
  for (const auto& c : cases) {
    std::istringstream input(c.input);
    std::ostringstream sink;
    auto ui = NewUI(input, sink);
    FdRedirect stdoutCapture(STDOUT_FILENO);
    EXPECT_EQ(ui->Ask("Name"), c.answer) << c.input;
    EXPECT_EQ(stdoutCapture.text(), "\nName> ");
    EXPECT_EQ(sink.str(), "");  // nothing goes to the UI's own stream
  }
}

TEST_F(UiTest, ConfirmIsYesOnlyForYAndYes) {
  struct Case {
    std::string input;
    bool yes;
  };
  // The whole trimmed answer has to match, in any letter case: "yess" and "yes please" are
  // refused. The last case is a yes without a newline, which is discarded as a partial line and so
  // counts as no.
  const Case cases[] = {{"y\n", true},      {"Y\n", true},           {"yes\n", true}, {"YES\n", true},
                        {"  yEs \n", true}, {"yes please\n", false}, {"n\n", false},  {"\n", false},
                        {"", false},        {"yess\n", false},       {"yes", false}};
  for (const auto& c : cases) {
    std::istringstream input(c.input);
    auto ui = NewUI(input, out);
    FdRedirect stdoutCapture(STDOUT_FILENO);
    EXPECT_EQ(ui->Confirm("Really?"), c.yes) << c.input;
  }
}

// A console whose answers the test chooses; it records what the UI had written to its stream
// when the mode was put back.
struct FakeConsole : Console {
  bool terminal = true;
  bool echoFails = false;
  // Must be set before the UI can restore the mode, because RestoreInputMode dereferences it
  // without a check.
  std::ostringstream* watched = nullptr;
  int restores = 0;
  std::string writtenAtRestore;

  bool QueryInputMode() override { return terminal; }
  // An engaged MaybeError is a failure, and nullopt means the echo is off.
  MaybeError DisableInputEcho() override {
    return echoFails ? MaybeError(Error("operation not permitted")) : std::nullopt;
  }
  void RestoreInputMode() override {
    ++restores;
    writtenAtRestore = watched->str();
  }
};

TEST_F(UiTest, AskForPasswordFollowsTheConsole) {
  struct Case {
    bool terminal, echoFails;
    std::string answer, out, question;
    int restores;
  };
  // Once the terminal's mode has been queried it is restored exactly once, even if switching the
  // echo off failed. Without a terminal there is no mode to put back.
  const Case cases[] = {
      {false, false, "", "", "", 0},                     // not a terminal: nothing written, nothing read
      {true, true, "", "\n", "", 1},                     // echo stays on: no question, line ended, mode restored
      {true, false, "s3cret", "\n", "\nPassword> ", 1},  // answer read blind
  };
  for (const auto& c : cases) {
    std::istringstream input("s3cret\n");
    std::ostringstream sink;
    auto console = std::make_unique<FakeConsole>();
    // The pointer is moved into the UI below, so this reference is the test's way to reach the
    // fake. It is used only while ui is alive.
    FakeConsole& fake = *console;
    fake.terminal = c.terminal;
    fake.echoFails = c.echoFails;
    fake.watched = &sink;
    auto ui = NewUI(input, sink, std::move(console));
    FdRedirect stdoutCapture(STDOUT_FILENO);
    EXPECT_EQ(ui->AskForPassword("Password"), c.answer);
    EXPECT_EQ(stdoutCapture.text(), c.question);
    EXPECT_EQ(sink.str(), c.out);
    EXPECT_EQ(fake.restores, c.restores);
    if (c.restores) {
      EXPECT_EQ(fake.writtenAtRestore, "\n");  // the newline comes before the restore
    }
  }
}

TEST_F(UiTest, AskForPasswordWithStandardInputFromAFileAsksNothing) {
  // The stream handed over is empty, so an empty answer alone would prove little. The untouched
  // standard output is what shows that the UI gave up before asking.
  auto ui = NewUI(in, out);  // the real console
  FdRedirect stdinFromFile(STDIN_FILENO, "typed\n");
  FdRedirect stdoutCapture(STDOUT_FILENO);
  EXPECT_EQ(ui->AskForPassword("Password"), "");
  EXPECT_EQ(stdoutCapture.text(), "");
  EXPECT_EQ(out.str(), "");
}

// Lines said from several threads at once reach the descriptor whole, none cut into another.
TEST_F(UiTest, StdUiKeepsLinesWholeAcrossThreads) {
  FdRedirect stdoutCapture(STDOUT_FILENO);
  const std::string line(3000, 'x');
  std::vector<std::thread> threads;
  for (char tag : {'a', 'b', 'c', 'd'}) {
    // Each thread's tag is copied, since the loop variable ends with each round. The shared line
    // is only read and outlives the joins.
    threads.emplace_back([tag, &line] {
      for (int i = 0; i < 200; ++i) StdUI().Say(std::string(1, tag) + line);
    });
  }
  for (auto& t : threads) t.join();
  // Has to follow the joins and precede the reading of the capture, or lines still held back would
  // be missing from the count.
  FlushStdout();  // the last lines are held until a flush point
  std::istringstream written(stdoutCapture.text());
  std::string got;
  int count = 0;
  while (std::getline(written, got)) {
    ++count;
    // A line is one tag and 3000 x's. The size is checked first, which also keeps substr(1) from
    // throwing on an empty line.
    ASSERT_EQ(got.size(), line.size() + 1);
    ASSERT_EQ(got.substr(1), line);
  }
  EXPECT_EQ(count, 800);
}

}  // namespace
}  // namespace qc
