// What the wrappers of every platform share: the Docker command line and the wrapper's mode.
#include "docker/shell_instructions.h"

#include "support/text_forms.h"

namespace qc {

FileMode WrapperScriptMode() { return 0755; }

std::string DockerCommandLine(const DockerTarget& t) {
  return Textf("docker --tlsverify --tlscacert=%s --tlscert=%s --tlskey=%s -H=%s",
               {ShellWord(t.caPath), ShellWord(t.certPath), ShellWord(t.keyPath), ShellWord(t.host + ":" + t.port)});
}

}  // namespace qc
