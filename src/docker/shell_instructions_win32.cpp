// The Windows command prompt and PowerShell: a "qel-containers.bat" wrapper passing "%*" on,
// and the "set" and "$Env:" lines of both shells.
#include "docker/shell_instructions.h"
#include "support/text_forms.h"
#include "terminal/color.h"

namespace qc {
namespace {

// Characters the command prompt treats specially outside double quotes, and the blanks that
// end a word.
bool plainPromptCharacter(char c) { return std::string_view(" \t&|<>^()\"%!;,=").find(c) == std::string_view::npos; }

// In a batch file "%" starts a variable even inside double quotes: "%%" is one "%".
std::string forBatchFile(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

}  // namespace

// A word with a blank or a special character is put in double quotes, which the command
// prompt and the programs it starts read back without them (a file name cannot hold a
// double quote on Windows).
std::string ShellWord(std::string_view word) {
  bool plain = !word.empty();
  for (char c : word) plain = plain && plainPromptCharacter(c);
  std::string out;
  if (!plain) out += '"';
  out.append(word);
  if (!plain) out += '"';
  return out;
}

std::string WrapperScriptName() { return "qel-containers.bat"; }

std::string WrapperScript(const DockerTarget& t) { return forBatchFile(DockerCommandLine(t)) + " %*\n"; }

// The values go in as they are: "set NAME=value" takes the rest of the line, blanks included,
// and PowerShell reads the double-quoted value whole.
std::string DockerEnvironmentBlock(const std::string& host, const std::string& port, const std::string& certDir) {
  return "\nIf you are using a Windows command prompt (cmd.exe), copy and paste the following commands:\n\n" +
         std::string(" ") + CommandColor(Textf("\tset DOCKER_HOST=tcp://%s:%s\n", {host, port})) + " " +
         CommandColor(Textf("\tset DOCKER_CERT_PATH=%s\n", {certDir})) + " " +
         CommandColor("\tset DOCKER_TLS_VERIFY=1") + "\n" +
         "\nIf you are using Windows PowerShell, copy and paste the following commands:\n\n" + " " +
         CommandColor(Textf("\t$Env:DOCKER_HOST=\"tcp://%s:%s\"\n", {host, port})) + " " +
         CommandColor(Textf("\t$Env:DOCKER_CERT_PATH=\"%s\"\n", {certDir})) + " " +
         CommandColor("\t$Env:DOCKER_TLS_VERIFY=\"1\"") + "\n";
}

}  // namespace qc
