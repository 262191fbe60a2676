// How the integration tests start the plug-in: the POSIX build (PosixPlugin()), or, when
// QC_E2E_PROGRAM names one, that program started through the runner QC_E2E_RUNNER: the Windows
// build under wine (scripts/test-windows), by way of the launcher QC_E2E_LAUNCHER. In that case
// the plug-in gets the home as HOMEDRIVE and HOMEPATH (a run's HOMEDRIVE, HOMEPATH and
// USERPROFILE reach it through the launcher), paths in Windows form (Z:\...), WINEPATH for PATH,
// and beside each script a Windows stand-in program (QC_E2E_STANDIN) that runs it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace e2e {

bool WindowsBuild();
// The POSIX plug-in under test: the program QC_E2E_POSIX_PROGRAM names, another build of this
// tree (CI runs the suite against the packages' Release build that way), else this build's own.
const char* PosixPlugin();
// The simulator the tests start: the program QC_E2E_SIM_PROGRAM names (CI runs the suites
// against the packages' Release build that way), else this build's own.
const char* SimProgram();
// Whether the plug-in under test runs under a sanitizer: this build's own program, when this
// build is made with one. The sanitizers take memory and address space of their own.
bool PluginSanitized();
// A path of this machine as the Windows build sees it under wine: "/tmp/a" -> "Z:\tmp\a".
std::string WindowsPath(const std::string& path);
// A path of this machine as the plug-in under test writes it: the path itself, or in
// WindowsPath's form for the Windows build.
std::string ShownPath(const std::string& path);
// The certificate directory of the service host `host` ("host" or "host:port") under `home`,
// on this machine: the Windows build names it with "_" in place of ":".
std::string CertDir(const std::string& home, const std::string& host);
// The name of the program search path in the texts of a program not found: "$PATH", or
// "%PATH%" for the Windows build.
std::string SearchPathName();
// Skips the rest of a test when the runs start the Windows build; `reason` says why it cannot
// run there.
#define E2E_SKIP_ON_WINDOWS_BUILD(reason) \
  if (::e2e::WindowsBuild()) GTEST_SKIP() << "not run against the Windows build: " << (reason)

// The command line that starts the plug-in, before the run's own arguments.
std::vector<std::string> PluginCommand();
// A run's own variables as the plug-in must be given them.
std::map<std::string, std::string> PluginEnv(const std::map<std::string, std::string>& env);
// The shell script that the Windows stand-in program runs to run a test's script.
const char* StandinWrapperScript();
// The Windows stand-in program that is put beside each script (QC_E2E_STANDIN).
std::string StandinProgram();

}  // namespace e2e
