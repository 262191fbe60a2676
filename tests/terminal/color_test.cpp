/*
 * Checks when output is coloured, what the colour functions put around a text, and how Decolorize
 * takes it off again. ColorsEnabled works out the answer from the environment and three global
 * variables at the time of the call. The colour functions instead follow the decision last made by
 * InitColorSupport, so a test that changes an input has to call it again before they react. The
 * fixture puts the shared state back after each test.
 */
#include "terminal/color.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <regex>

#include "support/environment.h"

namespace qc {
namespace {

// Saves and restores the process-wide colour state around each test.
class ColorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedEnv_ = getEnv("HALCYRA_COLOR");
    savedNoColor_ = getEnv("NO_COLOR");
    // A NO_COLOR set in the shell that runs the tests would otherwise switch off the colours they
    // expect.
    SetEnvironmentVariable("NO_COLOR", "");
    savedUser_ = UserAskedForColors;
    savedTerminal_ = TerminalSupportsColors;
    savedOs_ = OsSupportsColors;
  }
  void TearDown() override {
    setEnv(savedEnv_);
    setEnv(savedNoColor_, "NO_COLOR");
    UserAskedForColors = savedUser_;
    TerminalSupportsColors = savedTerminal_;
    OsSupportsColors = savedOs_;
    // Comes last because it decides anew from the environment and globals restored above; earlier,
    // it would leave a test's decision in force.
    InitColorSupport();
  }
  // Copies the text, since the pointer from getenv may not survive a later change of the variable.
  static std::optional<std::string> getEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void setEnv(const std::optional<std::string>& value, const char* name = "HALCYRA_COLOR") {
    SetEnvironmentVariable(name, value.value_or(""));  // empty is unset for the program
  }
  static void colorsOn(bool on) {
    // Enough on its own: with NO_COLOR empty, "true" and "false" here outrank the user's choice
    // and the terminal.
    setEnv(on ? "true" : "false");
    InitColorSupport();
  }

 private:
  std::optional<std::string> savedEnv_, savedNoColor_;
  std::string savedUser_;
  bool savedTerminal_ = false, savedOs_ = false;
};

TEST_F(ColorTest, DecisionFollowsEnvironmentUserChoiceAndTerminal) {
  struct Case {
    std::optional<std::string> env;
    std::string userAsked;
    bool terminal, os;
    bool expected;
    std::optional<std::string> noColor = std::nullopt;
  };
  // The order of precedence is NO_COLOR, then HALCYRA_COLOR, then the user's choice, then terminal
  // and system together. So "false" in the variable beats a user's "true", and the last step needs
  // both flags.
  const Case cases[] = {
      {std::nullopt, "", false, false, false},
      {std::nullopt, "", true, false, false},  // a terminal alone is not enough
      {"true", "", false, false, true},
      {"TRUE", "", false, false, false},  // only the exact lower-case word counts
      {"1", "", false, false, false},
      {"", "", true, true, true},
      {"false", "", true, true, false},
      {"false", "true", false, false, false},
      {"true", "false", false, false, true},
      {std::nullopt, "false", true, true, false},
      {std::nullopt, "true", false, false, true},
      // NO_COLOR with any non-empty text wins over every request for colours; empty, it is ignored.
      {"true", "", false, false, false, "1"},
      {"true", "true", true, true, false, "false"},
      {std::nullopt, "", true, true, false, "x"},
      {"true", "", false, false, true, ""},
      {"", "", true, true, true, ""},
  };
  // Each round sets all five inputs, so nothing carries over from the case before.
  for (const auto& c : cases) {
    setEnv(c.env);
    setEnv(c.noColor, "NO_COLOR");
    UserAskedForColors = c.userAsked;
    TerminalSupportsColors = c.terminal;
    OsSupportsColors = c.os;
    EXPECT_EQ(ColorsEnabled(), c.expected)
        << "env=" << c.env.value_or("<unset>") << " NO_COLOR=" << c.noColor.value_or("<unset>")
        << " user=" << c.userAsked << " terminal=" << c.terminal << " os=" << c.os;
  }
}

TEST_F(ColorTest, EachKindHasItsBoldColourWhenOnAndNoneWhenOff) {
  struct Case {
    std::string (*fn)(std::string_view);
    int code;
  };
  // The code follows the 1 for bold, as in "\x1b[1;31m" for FailureColor. PromptColor and
  // TableContentHeaderColor share 36.
  const Case cases[] = {{HeaderColor, 38}, {CommandColor, 33}, {FailureColor, 31},           {SuccessColor, 32},
                        {PromptColor, 36}, {WarningColor, 35}, {TableContentHeaderColor, 36}};
  for (const auto& c : cases) {
    colorsOn(true);
    EXPECT_EQ(c.fn("OK"), "\x1b[1;" + std::to_string(c.code) + "mOK\x1b[0m");
    EXPECT_EQ(c.fn(""), "\x1b[1;" + std::to_string(c.code) + "m\x1b[0m");  // empty text is still wrapped
    EXPECT_EQ(Decolorize(c.fn("a b%s")), "a b%s");
    colorsOn(false);
    EXPECT_EQ(c.fn("OK"), "OK");
  }
}

TEST_F(ColorTest, DecisionIsFixedUntilMadeAgain) {
  colorsOn(false);
  // Only the variable changes here, so the next call still returns plain text.
  setEnv("true");
  EXPECT_EQ(SuccessColor("OK"), "OK");
  InitColorSupport();
  EXPECT_EQ(SuccessColor("OK"), "\x1b[1;32mOK\x1b[0m");
}

TEST(Decolorize, RemovesOnlyShortColourSequences) {
  struct Case {
    std::string in, out;
  };
  // A sequence is removed if it has at most two parameters of one or two digits and ends in m, K
  // or |. In the case with two escape characters the first starts nothing, and the search must go
  // on at the second.
  const Case cases[] = {
      {"\x1b[1;32mOK\x1b[0m", "OK"},
      {"a\x1b[mb\x1b[Kc", "abc"},
      {"\x1b[12|x", "x"},
      {"\x1b[38;5;208mX", "\x1b[38;5;208mX"},  // three parameters: not a colour sequence here
      {"\x1b[123mX", "\x1b[123mX"},
      {"\x1b[1;234mX", "\x1b[1;234mX"},
      {"\x1b[1;mX", "\x1b[1;mX"},
      {"\x1b[;1mX", "\x1b[;1mX"},
      {"tail\x1b[", "tail\x1b["},
      {"\x1b\x1b[0m", "\x1b"},
      {"h\xc3\xa9llo", "h\xc3\xa9llo"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decolorize(c.in), c.out) << c.in;
}

TEST(Decolorize, AgreesWithTheRegularExpressionOnRandomText) {
  // Inside the brackets | is an ordinary character, not an alternative, so it ends a sequence too.
  const std::regex pattern("\x1b\\[([0-9]{1,2}(;[0-9]{1,2})?)?[m|K]");
  // Built from the characters of a sequence, with [ and ; doubled to be drawn more often, so that
  // complete and nearly complete sequences turn up. The fixed seed lets a failure be repeated.
  const std::string alphabet = "\x1b[[0125;;mK|x";
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 24);
  for (int n = 0; n < 5000; ++n) {
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    ASSERT_EQ(Decolorize(text), std::regex_replace(text, pattern, "")) << text;
  }
}

}  // namespace
}  // namespace qc
