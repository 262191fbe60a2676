/*
 * Drives OptionSet through its whole course: options are registered with a target and a default,
 * words are parsed into those targets, and the words left over are returned. Failures surface in
 * two places, as text on the error stream and as a CommandFailure carrying the exit status, and
 * the tests look at both. Table cases start from a newly built set, because parsing changes the
 * targets and what WasSet reports.
 */
#include "support/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/failure.h"

namespace qc {
namespace {

using Words = std::vector<std::string>;

// An option set shaped like the one of group create: two names sharing a text target,
// two sharing an integer, two sharing a list, and a boolean.
struct CreateLikeSet {
  OptionSet set{"plugin_command"};
  std::ostringstream err;
  std::string name, hostname;
  // Starts at a value other than the registered default of 256, as autoRecovery does with true
  // against false, so the defaults seen after construction can only come from registration.
  int64_t memory = -1;
  std::vector<std::string> env;
  bool autoRecovery = true;

  CreateLikeSet() {
    // Collects what the set writes, so tests can compare it exactly, including that a successful
    // parse writes nothing.
    set.SetErrorStream(&err);
    set.String(&name, "name", "", "Group Name");
    set.String(&hostname, "n", "", "HostName");
    set.String(&hostname, "hostname", "", "HostName");
    set.Int(&memory, "memory", 256, "Memory");
    set.Int(&memory, "m", 256, "Memory(shorthand)");
    set.List(&env, "env", "Env Variables");
    set.List(&env, "e", "Env Variables(shorthand)");
    set.Bool(&autoRecovery, "auto", false, "auto-recovery");
  }

  // Parses and returns the failure's exit status (nothing more is printed by it), or 0 when
  // parsing succeeded.
  int parseExpectingFailure(const Words& args) {
    try {
      set.Parse(args);
    } catch (const CommandFailure& f) {
      // The set has already written its text to the error stream, so the failure carries none that
      // a caller could print a second time.
      EXPECT_FALSE(f.hasMessage());
      return f.status();
    }
    return 0;
  }
};

// Sorted by option name, not by registration: auto is registered last and listed first. Names
// sharing a target keep their own lines, text defaults are quoted, and a list shows nothing after
// the equals sign.
const char* const kCreateUsage =
    "Usage of plugin_command:\n"
    "  -auto=false: auto-recovery\n"
    "  -e=: Env Variables(shorthand)\n"
    "  -env=: Env Variables\n"
    "  -hostname=\"\": HostName\n"
    "  -m=256: Memory(shorthand)\n"
    "  -memory=256: Memory\n"
    "  -n=\"\": HostName\n"
    "  -name=\"\": Group Name\n";

TEST(OptionSet, RegistrationSetsDefaultsAndListsOptionsByName) {
  CreateLikeSet s;
  EXPECT_EQ(s.memory, 256);
  EXPECT_FALSE(s.autoRecovery);
  EXPECT_EQ(s.set.Usage(), kCreateUsage);
}

TEST(OptionSet, UsageQuotesTextDefaultsWithEscapes) {
  OptionSet set("log_command");
  std::string text;
  int64_t count = 0;
  bool flag = false;
  // The default holds real quotes and a real tab; the listing must show them as backslash escapes,
  // which the expected literal escapes once more for C++.
  set.String(&text, "tail", "all \"lines\"\t", "Lines");
  set.Int(&count, "count", -5, "Count");
  set.Bool(&flag, "follow", true, "Follow");
  EXPECT_EQ(set.Usage(),
            "Usage of log_command:\n"
            "  -count=-5: Count\n"
            "  -follow=true: Follow\n"
            "  -tail=\"all \\\"lines\\\"\\t\": Lines\n");
}

// The words to parse, the words Parse should return, and the expected state of the targets.
// Targets a case does not touch are expected at their defaults, 256 for memory and false for
// autoRecovery.
struct ParseCase {
  Words args;
  Words rest;
  std::string name, hostname;
  int64_t memory;
  Words env;
  bool autoRecovery;
};

// In the longest case -auto takes no word, so img is the first non-option word; the later -c is
// returned with it and never looked up as an option.
TEST(OptionSet, ParsesValuesAndStopsAtTheFirstNonOptionWord) {
  const std::vector<ParseCase> cases = {
      {{}, {}, "", "", 256, {}, false},
      {{"--name", "g1", "-m", "512", "-e", "A=1", "--env=B=2", "-auto", "img", "sh", "-c"},
       {"img", "sh", "-c"},
       "g1",
       "",
       512,
       {"A=1", "B=2"},
       true},
      // Two names sharing a target: the last occurrence wins.
      {{"-n", "h1", "--hostname=h2"}, {}, "", "h2", 256, {}, false},
      {{"--hostname", "h1", "-n=h2", "-memory=64", "--m", "128"}, {}, "", "h2", 128, {}, false},
      // A boolean never takes the next word as its value.
      {{"--auto", "false", "img"}, {"false", "img"}, "", "", 256, {}, true},
      {{"-auto=false", "img"}, {"img"}, "", "", 256, {}, false},
      // "--" ends the options and is dropped; a lone "-" is a non-option word.
      {{"-name", "x", "--", "-name", "y"}, {"-name", "y"}, "x", "", 256, {}, false},
      {{"-", "-name", "y"}, {"-", "-name", "y"}, "", "", 256, {}, false},
      {{"img", "--name", "x"}, {"img", "--name", "x"}, "", "", 256, {}, false},
      // The value is everything after the first "="; the next word is taken even if it
      // begins with a dash.
      {{"-name=a=b", "-e", "--auto"}, {}, "a=b", "", 256, {"--auto"}, false},
      {{"-name=", "-e="}, {}, "", "", 256, {""}, false},
  };
  for (const auto& c : cases) {
    CreateLikeSet s;
    std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(s.set.Parse(c.args), c.rest) << where;
    EXPECT_EQ(s.name, c.name) << where;
    EXPECT_EQ(s.hostname, c.hostname) << where;
    EXPECT_EQ(s.memory, c.memory) << where;
    EXPECT_EQ(s.env, c.env) << where;
    EXPECT_EQ(s.autoRecovery, c.autoRecovery) << where;
    EXPECT_EQ(s.err.str(), "") << where;
  }
}

TEST(OptionSet, IntegerForms) {
  struct IntCase {
    std::string text;
    int64_t value;
  };
  // The prefix picks the base: 0x100 is 256, 010 is octal 8, 0b101 is 5 and 0o17 is 15. An
  // underscore may separate digits, and both ends of the int64_t range are accepted.
  const std::vector<IntCase> cases = {
      {"256", 256},
      {"+7", 7},
      {"-12", -12},
      {"0x100", 256},
      {"0X1f", 31},
      {"-0x10", -16},
      {"010", 8},
      {"0", 0},
      {"0b101", 5},
      {"0o17", 15},
      {"1_000", 1000},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const auto& c : cases) {
    CreateLikeSet s;
    // The value is a word of its own, so -12 also shows that a leading dash does not turn it into
    // an option.
    s.set.Parse({"-m", c.text});
    EXPECT_EQ(s.memory, c.value) << c.text;
  }
}

TEST(OptionSet, BooleanValuesAfterEquals) {
  for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    CreateLikeSet s;
    s.set.Parse({std::string("-auto=") + yes});
    EXPECT_TRUE(s.autoRecovery) << yes;
  }
  for (const char* no : {"0", "f", "F", "FALSE", "false", "False"}) {
    CreateLikeSet s;
    // The bare -auto first turns the value on, so ending at false proves that the text after the
    // equals sign was applied and not merely the default left in place.
    s.set.Parse({"-auto", std::string("--auto=") + no});
    EXPECT_FALSE(s.autoRecovery) << no;
  }
}

// The words to parse and the first line expected on the error stream, without its newline; the
// usage listing follows it.
struct ErrorCase {
  Words args;
  std::string line;
};

TEST(OptionSet, ErrorsWriteOneLineAndTheListingThenExitTwo) {
  // Messages name the option with one dash however it was typed, so --bogus=1 is reported as
  // -bogus, while syntax errors repeat the word as given. Names are case-sensitive. 08 is a parse
  // error because the leading 0 selects octal, which has no digit 8; 9223372036854775808 is well
  // formed but one past INT64_MAX, so it is out of range instead.
  const std::vector<ErrorCase> cases = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"--bogus=1", "img"}, "flag provided but not defined: -bogus"},
      {{"-name", "g", "-Name", "g"}, "flag provided but not defined: -Name"},
      {{"---name"}, "bad flag syntax: ---name"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"-name"}, "flag needs an argument: -name"},
      {{"-auto", "--e"}, "flag needs an argument: -e"},
      {{"-m", "abc"}, "invalid value \"abc\" for flag -m: parse error"},
      {{"--memory="}, "invalid value \"\" for flag -memory: parse error"},
      {{"-m=08"}, "invalid value \"08\" for flag -m: parse error"},
      {{"-m=0x"}, "invalid value \"0x\" for flag -m: parse error"},
      {{"-m=1__0"}, "invalid value \"1__0\" for flag -m: parse error"},
      {{"-m=12.5"}, "invalid value \"12.5\" for flag -m: parse error"},
      {{"-m", "\t1"}, "invalid value \"\\t1\" for flag -m: parse error"},
      {{"-m=9223372036854775808"}, "invalid value \"9223372036854775808\" for flag -m: value out of range"},
      {{"-m=-9223372036854775809"}, "invalid value \"-9223372036854775809\" for flag -m: value out of range"},
      {{"-m=0x1ffffffffffffffff"}, "invalid value \"0x1ffffffffffffffff\" for flag -m: value out of range"},
      {{"-auto=yes"}, "invalid boolean value \"yes\" for -auto: parse error"},
      {{"--auto="}, "invalid boolean value \"\" for -auto: parse error"},
  };
  for (const auto& c : cases) {
    CreateLikeSet s;
    std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(s.parseExpectingFailure(c.args), 2) << where;
    // An exact match, so the error line and the listing must each appear once, in this order.
    EXPECT_EQ(s.err.str(), c.line + "\n" + kCreateUsage) << where;
  }
}

TEST(OptionSet, HelpWordsWriteTheListingAlone) {
  // None of these is registered here, yet they give no "not defined" line. The status is still 2,
  // as for an error, and a value after the equals sign makes no difference.
  for (const char* word : {"-h", "-help", "--h", "--help", "-help=x"}) {
    CreateLikeSet s;
    EXPECT_EQ(s.parseExpectingFailure({"-name", "g", word, "img"}), 2) << word;
    EXPECT_EQ(s.err.str(), kCreateUsage) << word;
  }
}

TEST(OptionSet, AnOptionNamedHIsAnOrdinaryOption) {
  OptionSet set("plugin_command");
  std::ostringstream err;
  set.SetErrorStream(&err);
  std::string host;
  // Registering h takes precedence over its meaning as a help word, so -h now consumes the next
  // word as its value.
  set.String(&host, "h", "", "Host");
  EXPECT_EQ(set.Parse({"-h", "example", "rest"}), Words{"rest"});
  EXPECT_EQ(host, "example");
  EXPECT_EQ(err.str(), "");
}

TEST(OptionSet, WasSetNamesTheOptionsGiven) {
  CreateLikeSet s;
  s.set.Parse({"-e", "A=1", "--name=g", "img", "-auto"});
  EXPECT_TRUE(s.set.WasSet("e"));
  EXPECT_TRUE(s.set.WasSet("name"));
  // Tracking goes by the name used, not by the target: -e filled the list that env shares, yet env
  // does not count as set.
  EXPECT_FALSE(s.set.WasSet("env"));
  EXPECT_FALSE(s.set.WasSet("auto"));  // after the first non-option word
}

}  // namespace
}  // namespace qc
