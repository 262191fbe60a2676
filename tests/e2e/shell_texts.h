// What init writes for the user's shell, in the form of the build under test: the POSIX
// shell's "export" lines and "qel-containers.sh", or the command prompt's and PowerShell's
// lines and "qel-containers.bat" (see harness.h: WindowsBuild).
#pragma once

#include <string>

#include "harness.h"

namespace e2e {

// The lines that set the Docker variables, for `hostPort` and the certificate directory as
// the plug-in writes it (quoted by the caller where the POSIX shell needs it).
inline std::string ShellBlock(const std::string& hostPort, const std::string& dir) {
  if (!WindowsBuild())
    return "\nIf you are using a POSIX shell (sh, bash, zsh), copy and paste the following commands:\n\n"
           " \texport DOCKER_HOST=tcp://" +
           hostPort + "\n \texport DOCKER_CERT_PATH=" + dir + "\n \texport DOCKER_TLS_VERIFY=1\n";
  return "\nIf you are using a Windows command prompt (cmd.exe), copy and paste the following commands:\n\n"
         " \tset DOCKER_HOST=tcp://" +
         hostPort + "\n \tset DOCKER_CERT_PATH=" + dir +
         "\n \tset DOCKER_TLS_VERIFY=1\n"
         "\nIf you are using Windows PowerShell, copy and paste the following commands:\n\n"
         " \t$Env:DOCKER_HOST=\"tcp://" +
         hostPort + "\"\n \t$Env:DOCKER_CERT_PATH=\"" + dir + "\"\n \t$Env:DOCKER_TLS_VERIFY=\"1\"\n";
}

// The wrapper script, relative to HOME.
inline std::string WrapperFile() { return WindowsBuild() ? ".vyx/qel-containers.bat" : ".vyx/qel-containers.sh"; }

// The wrapper's whole text for the Docker command line `command`.
inline std::string WrapperText(const std::string& command) {
  return WindowsBuild() ? command + " %*\n" : "#!/bin/sh\n" + command + " \"$@\"\n";
}

// The end of the wrapper's command line: the Docker host, then every argument passed on.
inline std::string WrapperTail(const std::string& hostPort) {
  return " -H=" + hostPort + (WindowsBuild() ? " %*\n" : " \"$@\"\n");
}

// Runs the wrapper at `path` (a path of this machine) with `args`, as its shell runs it.
inline RunResult RunWrapper(World& w, const std::string& path, const Args& args) {
  Args argv = WindowsBuild() ? Args{"wine", "cmd", "/c", WindowsPath(path)} : Args{path};
  argv.insert(argv.end(), args.begin(), args.end());
  return w.runProgram(argv);
}

}  // namespace e2e
