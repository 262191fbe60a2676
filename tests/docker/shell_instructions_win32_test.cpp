// The batch-file wrapper and the command-prompt and PowerShell lines, the wrapper checked by
// letting the command interpreter run it against a stand-in "docker.exe" that shows the
// arguments it got.
#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "argument_echo_win32.h"
#include "docker/shell_instructions.h"
#include "support/process.h"
#include "terminal/color.h"

namespace qc {
namespace {

using ::testing::EndsWith;

// In a batch file %* stands for all the arguments given to it. The paths hold no blank, so they
// appear bare and with their mixed separators unchanged.
TEST(ShellInstructionsTest, WrapperIsOneBatchLinePassingItsArgumentsOn) {
  EXPECT_EQ(WrapperScriptName(), "qel-containers.bat");
  const std::string dir = "C:\\Users\\ann\\.vyx\\certs\\svc.example";
  EXPECT_EQ(WrapperScript({dir + "/ca.pem", dir + "/cert.pem", dir + "/key.pem", "svc.example", "8443"}),
            "docker --tlsverify --tlscacert=" + dir + "/ca.pem --tlscert=" + dir + "/cert.pem --tlskey=" + dir +
                "/key.pem -H=svc.example:8443 %*\n");
}

TEST(ShellInstructionsTest, CommandPromptRunsTheWrapperWithDockersArgumentsAndItsOwn) {
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "qc-wrapper-test";
  // The directory has a fixed name, so remains of an earlier run are cleared before anything is
  // copied in.
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch / "bin");
  std::filesystem::copy_file(testing::OwnExecutable(), scratch / "bin" / "docker.exe");
  // In a batch file a blank splits an unquoted argument and a single percent sign can start a
  // variable, so this name needs both handled.
  const std::string dir = (scratch / "my 100% certs").string();
  const std::string wrapper = (scratch / WrapperScriptName()).string();
  // Binary mode keeps the newline as written; text mode would turn it into a carriage return and
  // newline.
  std::ofstream(wrapper, std::ios::binary)
      << WrapperScript({dir + "\\ca.pem", dir + "\\cert.pem", dir + "\\key.pem", "h", "8443"});

  // Copied into a string because changing the environment may invalidate the pointer getenv
  // returns. If PATH was unset, putting back "" removes it again.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::_putenv_s("PATH", ((scratch / "bin").string() + ";" + oldPath).c_str());
  ::_putenv_s("QC_TEST_ECHO_ARGS", "1");
  ProcessOptions capture;
  capture.out = StreamMode::Capture;
  ProcessResult run = RunProcess({"cmd", "/c", wrapper, "ps", "-a b"}, capture);
  ::_putenv_s("PATH", oldPath.c_str());
  ::_putenv_s("QC_TEST_ECHO_ARGS", "");
  // The environment and the directory are restored before the checks, since a failing ASSERT_TRUE
  // leaves the test at once and later tests would run with the changed PATH.
  std::filesystem::remove_all(scratch);

  ASSERT_TRUE(run.started) << run.startError;
  EXPECT_EQ(run.exitStatus, 0);
  // The command prompt shows the wrapper's one line before it runs it; then come the
  // arguments as the Docker CLI gets them.
  EXPECT_THAT(run.output, EndsWith("\n--tlsverify\n--tlscacert=" + dir + "\\ca.pem\n--tlscert=" + dir +
                                   "\\cert.pem\n--tlskey=" + dir + "\\key.pem\n-H=h:8443\nps\n-a b\n"));
}

TEST(ShellInstructionsTest, BothWindowsShellBlocksWithoutColours) {
  // The block is compared character for character, so colours are turned off before
  // InitColorSupport runs.
  TerminalSupportsColors = false;
  InitColorSupport();
  // The two forms differ in quoting: cmd's set would take quotes into the value, while PowerShell
  // needs them around a string.
  const std::string block = DockerEnvironmentBlock("svc.example", "8443", "C:\\Users\\ann\\.vyx\\certs\\svc.example");
  EXPECT_EQ(block,
            "\nIf you are using a Windows command prompt (cmd.exe), copy and paste the following commands:\n\n"
            " \tset DOCKER_HOST=tcp://svc.example:8443\n"
            " \tset DOCKER_CERT_PATH=C:\\Users\\ann\\.vyx\\certs\\svc.example\n"
            " \tset DOCKER_TLS_VERIFY=1\n"
            "\nIf you are using Windows PowerShell, copy and paste the following commands:\n\n"
            " \t$Env:DOCKER_HOST=\"tcp://svc.example:8443\"\n"
            " \t$Env:DOCKER_CERT_PATH=\"C:\\Users\\ann\\.vyx\\certs\\svc.example\"\n"
            " \t$Env:DOCKER_TLS_VERIFY=\"1\"\n");
}

}  // namespace
}  // namespace qc
