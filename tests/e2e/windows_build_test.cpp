// The Windows build's own forms, run against it under wine (scripts/test-windows): the wrapper
// script for the command prompt with "%*", the command-prompt and PowerShell instructions,
// backslash paths, the home taken from HOMEDRIVE and HOMEPATH, then USERPROFILE, and a
// certificate directory name without ":".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "docker_recorder.h"
#include "harness.h"
#include "shell_texts.h"

namespace e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

#define E2E_ONLY_ON_WINDOWS_BUILD() \
  if (!::e2e::WindowsBuild()) GTEST_SKIP() << "the Windows build's own forms: run by scripts/test-windows"

// init stores the set under the backslash path, prints both blocks with it, and writes a
// wrapper that the command prompt runs with every argument passed on to the Docker CLI.
TEST(WindowsBuild, InitWritesTheCommandPromptWrapperAndBothInstructionBlocks) {
  E2E_ONLY_ON_WINDOWS_BUILD();
  World w;
  Sim sim(w);
  RunResult r = sim.init();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string dir = WindowsPath(w.home()) + "\\.vyx\\certs\\127.0.0.1";
  EXPECT_THAT(r.out, HasSubstr("Client certificates are being stored in " + dir + "...\n"));
  EXPECT_THAT(r.out, HasSubstr(ShellBlock("127.0.0.1:8443", dir)));
  EXPECT_TRUE(w.fileExists(".vyx/certs/127.0.0.1/key.pem"));
  const std::string command = "docker --tlsverify --tlscacert=" + dir + "/ca.pem --tlscert=" + dir +
                              "/cert.pem --tlskey=" + dir + "/key.pem -H=127.0.0.1:8443";
  EXPECT_EQ(w.readFile(".vyx/qel-containers.bat"), command + " %*\n");
  EXPECT_FALSE(w.fileExists(".vyx/qel-containers.sh"));

  DockerRecorder docker(w);
  RunResult wrapped = RunWrapper(w, w.home() + "/.vyx/qel-containers.bat", {"ps", "-a", "--filter", "name=x y"});
  EXPECT_EQ(wrapped.status, 0) << wrapped.out << wrapped.err;
  ASSERT_EQ(docker.calls().size(), 1u) << wrapped.out << wrapped.err;
  EXPECT_THAT(docker.calls()[0],
              ElementsAre("--tlsverify", "--tlscacert=" + dir + "/ca.pem", "--tlscert=" + dir + "/cert.pem",
                          "--tlskey=" + dir + "/key.pem", "-H=127.0.0.1:8443", "ps", "-a", "--filter", "name=x y"));
}

// The home is HOMEDRIVE followed by HOMEPATH; only when both are empty USERPROFILE; HOME never.
TEST(WindowsBuild, HomeComesFromDriveAndPathThenProfile) {
  E2E_ONLY_ON_WINDOWS_BUILD();
  World w;
  Sim sim(w);
  w.addCfScript();
  w.addDockerScript();
  w.loginCf();
  const std::string elsewhere = w.root() + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
  };
  const Case cases[] = {
      {"drive and path before the profile and HOME", {{"USERPROFILE", WindowsPath(elsewhere)}, {"HOME", elsewhere}}},
      {"the profile when drive and path are unset",
       {{"HOMEDRIVE", World::unsetEnv},
        {"HOMEPATH", World::unsetEnv},
        {"USERPROFILE", WindowsPath(w.home())},
        {"HOME", elsewhere}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(w.home() + "/.halcyra");
    RunResult r = w.run({"init"}, c.env);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(w.fileExists(kSettingsFile));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  }
}

// A service address with a port: the colon, which Windows file names cannot hold, becomes "_"
// in the directory name; the Docker host keeps host:port.
TEST(WindowsBuild, PortInTheServiceAddressGivesADirectoryNameWithoutAColon) {
  E2E_ONLY_ON_WINDOWS_BUILD();
  World w;
  Sim sim(w);
  w.addCfScript();
  w.addDockerScript();
  w.loginCf();
  RunResult r = w.run({"init", "--host", "127.0.0.1:443"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string dir = WindowsPath(w.home()) + "\\.vyx\\certs\\127.0.0.1_443";
  EXPECT_TRUE(w.fileExists(".vyx/certs/127.0.0.1_443/key.pem"));
  EXPECT_FALSE(w.fileExists(".vyx/certs/127.0.0.1:443"));
  EXPECT_THAT(r.out, HasSubstr(ShellBlock("127.0.0.1:443", dir)));
  EXPECT_THAT(w.readFile(".vyx/qel-containers.bat"), HasSubstr(" --tlskey=" + dir + "/key.pem -H=127.0.0.1:443 %*\n"));
}

}  // namespace
}  // namespace e2e
