// The wrapper script and the export lines, checked by letting a real POSIX shell read them.
#include "docker/shell_instructions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "temp_home.h"

namespace qc {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing::TempHome;

// Runs `script` with /bin/sh and returns its standard output.
std::string runShell(const std::string& script) {
  // The script goes through a file because popen hands its command to a shell of its own, which
  // would otherwise read the script's quoting first.
  TempHome scratch;
  TempHome::write(scratch.path() + "/script.sh", script);
  std::string out;
  FILE* pipe = ::popen(("/bin/sh " + ShellWord(scratch.path() + "/script.sh")).c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

// Counts only lines ended by a newline: "a\nb" gives just "a". A size check on the result
// therefore also needs the last line to be ended.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Unquoted, nearly all of these would be changed, split or lost by a shell: the empty word would
// vanish and the newline would end the command.
const char* const kAwkwardWords[] = {"plain/path.pem", "",      "a b",       "it's",        "$HOME", "`id`",     "x\"y",
                                     "semi;colon",     "star*", "tab\there", "back\\slash", "~user", "new\nline"};

TEST(ShellInstructionsTest, ShellReadsEveryQuotedWordBackUnchanged) {
  // printf with %s prints a word without reading its backslashes, and repeats the format for extra
  // arguments. A wrongly split "a b" would thus give two lines and fail the comparison.
  std::string script;
  for (const char* word : kAwkwardWords) script += "printf '%s\\n' " + ShellWord(word) + "\n";
  std::string expected;
  for (const char* word : kAwkwardWords) expected += std::string(word) + "\n";
  EXPECT_EQ(runShell(script), expected);
  // The shell reads a quoted and a bare word alike, so only this exact comparison shows that a
  // plain path stays unquoted.
  EXPECT_EQ(ShellWord("/home/u/.vyx/certs/h/ca.pem"), "/home/u/.vyx/certs/h/ca.pem");
}

TEST(ShellInstructionsTest, WrapperRunsDockerWithTheConnectionOptionsAndItsOwnArguments) {
  TempHome home;
  const std::string bin = home.path() + "/bin";
  TempHome::write(bin + "/docker", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
  ::chmod((bin + "/docker").c_str(), 0755);
  // The blank, the quote and the dollar sign must all survive the wrapper's quoting.
  const std::string dir = home.path() + "/it's my $HOME/.vyx/certs/h";
  const std::string wrapper = home.path() + "/qel-containers.sh";
  const std::string script = WrapperScript({dir + "/ca.pem", dir + "/cert.pem", dir + "/key.pem", "h", "8443"});
  EXPECT_THAT(script, StartsWith("#!/bin/sh\n"));
  EXPECT_EQ(lines(script).size(), 2u);
  TempHome::write(wrapper, script);
  ::chmod(wrapper.c_str(), WrapperScriptMode());

  const std::string out =
      runShell("PATH=" + ShellWord(bin) + ":/usr/bin:/bin\nexport PATH\n" + ShellWord(wrapper) + " ps '-a b' '$x'\n");
  EXPECT_THAT(lines(out), ElementsAre("--tlsverify", "--tlscacert=" + dir + "/ca.pem", "--tlscert=" + dir + "/cert.pem",
                                      "--tlskey=" + dir + "/key.pem", "-H=h:8443", "ps", "-a b", "$x"));
}

TEST(ShellInstructionsTest, ExportLinesSetTheDockerEnvironment) {
  const std::string certDir = "/home/a user/.vyx/certs/svc.example";
  const std::string block = DockerEnvironmentBlock("svc.example", "8443", certDir);
  const std::string heading =
      "\nIf you are using a POSIX shell (sh, bash, zsh), copy and paste the following commands:\n\n";
  ASSERT_THAT(block, StartsWith(heading));
  // The heading is prose, and its parentheses would be a syntax error to the shell, so only the
  // commands after it are run.
  const std::string commands = block.substr(heading.size());
  EXPECT_EQ(lines(commands).size(), 3u);
  for (const std::string& line : lines(commands)) EXPECT_THAT(line, StartsWith(" \texport DOCKER_"));
  // The printf runs in the same shell after the exports, and the blank in the directory must come
  // back intact.
  EXPECT_THAT(
      lines(runShell(commands + "printf '%s\\n' \"$DOCKER_HOST\" \"$DOCKER_CERT_PATH\" \"$DOCKER_TLS_VERIFY\"\n")),
      ElementsAre("tcp://svc.example:8443", certDir, "1"));
}

}  // namespace
}  // namespace qc
