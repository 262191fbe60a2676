// What init writes and prints for the user's shell: the wrapper script that runs the Docker CLI
// against the service, and the block of commands that point the Docker CLI at it. The
// platform's shell is one file per platform (shell_instructions_posix.cpp and
// shell_instructions_win32.cpp); the Docker command line the wrappers run is
// shell_instructions.cpp.
#pragma once

#include <string>
#include <string_view>

#include "docker/docker_cli.h"
#include "support/file_mode.h"

namespace qc {

// The wrapper's file name inside the plug-in's directory, and its permission bits.
std::string WrapperScriptName();
FileMode WrapperScriptMode();

// The whole wrapper: it runs the Docker CLI with the connection options of `target` and passes
// on all of its own arguments.
std::string WrapperScript(const DockerTarget& target);

// The command line of the wrapper: the Docker CLI with the connection options of `target`,
// each value a ShellWord.
std::string DockerCommandLine(const DockerTarget& target);

// The block of environment commands of the instructions: a heading line, then the commands
// setting DOCKER_HOST to host:port, DOCKER_CERT_PATH to certDir and DOCKER_TLS_VERIFY, each
// wrapped by the command colour, ending in a newline.
std::string DockerEnvironmentBlock(const std::string& host, const std::string& port, const std::string& certDir);

// A word as the shell reads it back unchanged: as it is when it holds only characters that
// are never special, else in single quotes.
std::string ShellWord(std::string_view word);

}  // namespace qc
