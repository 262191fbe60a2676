// POSIX shells: a "#!/bin/sh" wrapper passing "$@" on, and "export" lines.
#include "docker/shell_instructions.h"

#include "support/text_forms.h"
#include "terminal/color.h"

namespace qc {
namespace {

// Lists what may stay unquoted, so any other character, bytes outside ASCII included, leads to
// quotes.
bool plainShellCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

}  // namespace

// An empty word is quoted as well, since it would otherwise vanish from the command line.
std::string ShellWord(std::string_view word) {
  bool plain = !word.empty();
  for (char c : word) plain = plain && plainShellCharacter(c);
  if (plain) return std::string(word);
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds \' and opens them
  // again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string WrapperScriptName() { return "qel-containers.sh"; }

// The double quotes around $@ keep each argument one word, even when it contains blanks.
std::string WrapperScript(const DockerTarget& t) { return "#!/bin/sh\n" + DockerCommandLine(t) + " \"$@\"\n"; }

std::string DockerEnvironmentBlock(const std::string& host, const std::string& port, const std::string& certDir) {
  return "\nIf you are using a POSIX shell (sh, bash, zsh), copy and paste the following commands:\n\n" +
         std::string(" ") +
         CommandColor(Textf("\texport DOCKER_HOST=%s\n", {ShellWord("tcp://" + host + ":" + port)})) + " " +
         CommandColor(Textf("\texport DOCKER_CERT_PATH=%s\n", {ShellWord(certDir)})) + " " +
         CommandColor("\texport DOCKER_TLS_VERIFY=1") + "\n";
}

}  // namespace qc
