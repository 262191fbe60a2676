// The Cloud Foundry CLI check before every command, and the newest-build notice fetched with
// `curl` before init, info and update.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "build_settings.h"
#include "harness.h"
#include "plugin_texts.h"

namespace e2e {
namespace {

const std::string kLatest = "You are using the latest version of the plug-in.\n";
// Build numbers for the version file, from the running build's: that one, the one before it, the
// next one and a later one.
const std::string kRunningBuild = std::to_string(qc::settings::kVersionBuild);
const std::string kOlderBuild = std::to_string(qc::settings::kVersionBuild - 1);
const std::string kNextBuild = std::to_string(qc::settings::kVersionBuild + 1);
const std::string kLaterBuild = std::to_string(qc::settings::kVersionBuild + 100);
// The notice for a newer build `build`, as the version check prints it.
std::string newerNotice(const std::string& build) {
  return "You are using version " + std::string(qc::settings::kProjectVersion) +
         " of the Qel Containers plug-in.\n"
         "Version " +
         std::to_string(qc::settings::kVersionMajor) + "." + std::to_string(qc::settings::kVersionMinor) + "." + build +
         " of the plug-in is available for you to install.\n"
         "Run \"halcyra qc update\" command to update your plug-in to the current version.\n"
         "You can review the documentation to see the changes that are included in the new version.\n" +
         std::string(qc::settings::kVersionDocUrl) + "\n\n";
}

// The release download of the build under test: the Windows build's when the runs start it,
// otherwise that of the platform this test runs on.
std::string releaseFile() {
  if (WindowsBuild()) return "windows_x64.exe";
#if defined(__linux__) && defined(__x86_64__)
  return "linux_x64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux_arm64";
#else
  return qc::settings::kReleaseFileSuffix;  // no independent expectation for this platform
#endif
}

const std::string kUpdateLines =
    "\nTo update the Qel Containers plug-in, run the following commands:\n\n"
    "halcyra plugin-uninstall Qel-Containers\n"
    "halcyra plugin-install " +
    std::string(qc::settings::kDownloadPrefix) + releaseFile() + "\n\n";

// A `curl` that serves `body` (a printf format) only when asked for the version file alone.
void addVersionFile(World& world, const std::string& body, int status = 0) {
  world.addScript("curl", std::string("[ \"$#\" -eq 1 ] && [ \"$1\" = '") + qc::settings::kVersionFileUrl +
                              "' ] || { echo \"unexpected arguments: $*\"; exit 0; }\n"
                              "echo 'progress noise' >&2\n"
                              "printf '" +
                              body + "'\nexit " + std::to_string(status) + "\n");
}

TEST(VersionCheck, AcceptsCfVersion6_11_2AndLater) {
  struct Case {
    std::string script;
    bool passes;
  };
  const Case cases[] = {
      {"echo 'cf version 6.11.2+2a6ad4b-2015-05-21'", true},
      {"echo 'cf version 6.11.3'", true},
      {"echo 'cf version 6.12.0'", true},
      {"echo 'cf version 6.13.0'", true},
      {"echo 'cf version 7.0.0'", true},
      {"echo 'cf version 6.11.1'", false},
      {"echo 'cf version 6.10.0'", false},
      {"echo 'cf version 6.40.0' >&2", true},      // standard error counts as well
      {"echo 'cf version 6.40.0'; exit 3", true},  // only the text counts
      {"echo 'Incorrect Usage'; exit 1", false},   // no version at all
      {"exit 0", false},
      {"[ \"$*\" = '-v' ] && echo 'cf version 6.40.0'", true},  // asked with "-v" alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    World world;
    world.addScript("cf", c.script + "\n");
    addVersionFile(world, kRunningBuild + "\\n");
    RunResult r = world.run({"update"});
    EXPECT_EQ(r.out, c.passes ? kLatest : kCfTooOld);
    EXPECT_EQ(r.status, c.passes ? 0 : 1);
  }
}

TEST(VersionCheck, CfThatFloodsOrOutlivesItsLimitIsEndedAndCountsAsNotRun) {
  // Each prints a passing version first: only the flood or the hang after it fails the check.
  struct Case {
    const char* what;
    std::string script;
  } cases[] = {
      {"floods", "echo 'cf version 6.40.0'\nhead -c 2000000 /dev/zero\n"},
      {"hangs", "echo 'cf version 6.40.0'\nsleep 20\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    world.addScript("cf", c.script);
    const auto start = std::chrono::steady_clock::now();
    RunResult r = world.run({"update"}, {{"QC_TEST_TIME_LIMITS", "cf-check=500"}});
    EXPECT_EQ(r.out, kCfTooOld);
    EXPECT_EQ(r.status, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "not ended promptly";
  }
}

TEST(VersionCheck, NewerBuildIsAnnouncedAndUpdateExplained) {
  struct Case {
    std::string body;
    int curlStatus;
    std::string newerBuild;  // empty: counts as current
  };
  const Case cases[] = {
      {kNextBuild + "\\n", 0, kNextBuild},
      {"\\n\\n" + kLaterBuild + "\\n\\n", 0, kLaterBuild},
      // The notice names the build as the file wrote it; only the comparison reads it as a number.
      {"+" + kLaterBuild + "\\n", 0, "+" + kLaterBuild},
      {"99999999999999999999\\n", 0, "99999999999999999999"},
      {kRunningBuild + "\\n", 0, ""},
      {kOlderBuild, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    World world;
    world.addCfScript();
    addVersionFile(world, c.body, c.curlStatus);
    RunResult r = world.run({"update"});
    EXPECT_EQ(r.out, c.newerBuild.empty() ? kLatest : newerNotice(c.newerBuild) + kUpdateLines);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("progress noise"), std::string::npos);
  }
}

// update asked for the newest build: no answer, or no build number in it, is a failure that
// says why, never "the latest version".
TEST(VersionCheck, UpdateSaysWhyTheLatestVersionCouldNotBeFound) {
  const std::string kNotFound = "FAILED\nThe latest version of the plug-in could not be found: ";
  struct Case {
    std::string body;
    int curlStatus;
    std::string why;
  };
  const Case cases[] = {
      {"501\\n", 6, "curl ended with exit status 6 (the host name could not be resolved)."},
      {"501\\n", 22, "curl ended with exit status 22 (the server answered with an error status)."},
      {"501\\n", 99, "curl ended with exit status 99."},
      {"", 0, "the version file holds no build number."},
      {"\\n\\n", 0, "the version file holds no build number: \"\\n\\n\"."},
      {"abc", 0, "the version file holds no build number: \"abc\"."},
      {" 501", 0, "the version file holds no build number: \" 501\"."},
      {"501 ", 0, "the version file holds no build number: \"501 \"."},
      {"5.0.1", 0, "the version file holds no build number: \"5.0.1\"."},
      {"501\\r\\n", 0, "the version file holds no build number: \"501\\r\\n\"."},
      {"<html>" + std::string(100, 'x') + "</html>", 0, "the version file holds no build number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body + " / " + std::to_string(c.curlStatus));
    World world;
    world.addCfScript();
    addVersionFile(world, c.body, c.curlStatus);
    RunResult r = world.run({"update"});
    EXPECT_EQ(r.out, kNotFound + c.why + "\n");
    EXPECT_EQ(r.status, 1);
  }

  World world;
  world.addCfScript();
  world.addScript("curl", "head -c 5000 /dev/zero | tr '\\0' 9\n");
  RunResult r = world.run({"update"});
  EXPECT_EQ(r.out, kNotFound + "the version file is larger than 4096 bytes.\n");
  EXPECT_EQ(r.status, 1);

  world.removeScript("curl");
  r = world.run({"update"}, {{"PATH", world.binDir()}});
  EXPECT_EQ(r.out.rfind(kNotFound + "curl could not be run: ", 0), 0u) << r.out;
  EXPECT_EQ(r.status, 1);
}

TEST(VersionCheck, VersionFetchThatOutlivesItsLimitIsEnded) {
  World world;
  world.addCfScript();
  // Would announce a newer build, but only after the limit.
  world.addScript("curl", "sleep 5\necho 999\n");
  RunResult r = world.run({"update"}, {{"QC_TEST_TIME_LIMITS", "version-fetch=300"}});
  EXPECT_EQ(r.out, "FAILED\nThe latest version of the plug-in could not be found: curl got no answer within 300 ms.\n");
  EXPECT_EQ(r.status, 1);
  // The silent check before other commands lets the command go on.
  world.loginCf();
  r = world.run({"info"}, {{"QC_TEST_TIME_LIMITS", "version-fetch=300"}});
  EXPECT_EQ(r.out.find("of the plug-in is available"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("could not be found"), std::string::npos) << r.out;
}

TEST(VersionCheck, BuildNumberIsTraced) {
  World world;
  world.addCfScript();
  RunResult r = world.run({"update"}, {{"HALCYRA_TRACE", "true"}});  // the default curl fails
  EXPECT_NE(r.err.find("Build Num(str) []\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Build Num(int) [0]\n"), std::string::npos) << r.err;

  addVersionFile(world, "501\\n");
  r = world.run({"update"}, {{"HALCYRA_TRACE", "true"}});
  EXPECT_NE(r.err.find("Build Num(str) [501]\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Build Num(int) [501]\n"), std::string::npos) << r.err;
}

TEST(VersionCheck, InitAndInfoCheckFirstOtherCommandsNever) {
  World world;
  world.addCfScript();
  world.addDockerScript();
  world.loginCf();
  addVersionFile(world, kNextBuild + "\\n");
  for (const char* command : {"init", "info"}) {
    SCOPED_TRACE(command);
    RunResult r = world.run({command});
    EXPECT_EQ(r.out.rfind(newerNotice(kNextBuild), 0), 0u) << r.out;
    EXPECT_GT(r.out.size(), newerNotice(kNextBuild).size()) << "the command itself went on";
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"group", "list"}, {"ip", "list"}, {"ps"}}) {
    RunResult r = world.run(args);
    EXPECT_EQ(r.out.find("of the plug-in is available"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace e2e
