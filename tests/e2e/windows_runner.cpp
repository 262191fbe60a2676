#include "windows_runner.h"

#include <algorithm>
#include <cstdlib>

namespace e2e {
namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Runs the stand-in program's script (tests/standin/standin.cpp): the arguments come as
// QC_STANDIN_ARGC and QC_STANDIN_ARG_<n>; standard input, output and errors are the files
// QC_STANDIN_STATUS.in, .out and .err (output and errors both in .out when the stand-in was
// given one stream for both); the status goes into the file QC_STANDIN_STATUS, written whole by
// a rename once the script has ended. The script, in a process group of its own, is killed
// when the stand-in stops touching QC_STANDIN_STATUS.alive: the stand-in was ended. The
// wrapper's own programs are named by their paths: the test may have cut PATH short.
constexpr const char* kStandinWrapper = R"(i=1
set --
while [ "$i" -le "$QC_STANDIN_ARGC" ]; do
  eval "set -- \"\$@\" \"\${QC_STANDIN_ARG_$i}\""
  unset "QC_STANDIN_ARG_$i"
  i=$((i + 1))
done
script=$QC_STANDIN_SCRIPT
status=$QC_STANDIN_STATUS
one=$QC_STANDIN_ONE_STREAM
unset QC_STANDIN_ARGC QC_STANDIN_SCRIPT QC_STANDIN_STATUS QC_STANDIN_WRAPPER QC_STANDIN_ONE_STREAM
if [ "$one" = 1 ]; then exec >"$status.out" 2>&1; else exec >"$status.out" 2>"$status.err"; fi
ulimit -f 65536  # a script that floods its output fills no disk
/usr/bin/setsid -w "$script" "$@" <"$status.in" &
child=$!
(
  exec </dev/null >/dev/null 2>&1
  while /usr/bin/sleep 0.5; do
    touched=$(/usr/bin/stat -c %Y "$status.alive" 2>/dev/null || echo 0)
    if [ $(($(/usr/bin/date +%s) - touched)) -gt 2 ]; then
      kill -9 "-$child"
      exit
    fi
  done
) &
watcher=$!
wait "$child"
code=$?
kill "$watcher" 2>/dev/null
echo "$code" >"$status.tmp"
/usr/bin/mv "$status.tmp" "$status"
)";

}  // namespace

bool WindowsBuild() { return !environmentValue("QC_E2E_PROGRAM").empty(); }

std::string WindowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

std::string ShownPath(const std::string& path) { return WindowsBuild() ? WindowsPath(path) : path; }

std::string CertDir(const std::string& home, const std::string& host) {
  std::string name = host;
  if (WindowsBuild()) std::replace(name.begin(), name.end(), ':', '_');
  return home + "/.vyx/certs/" + name;
}

std::string SearchPathName() { return WindowsBuild() ? "%PATH%" : "$PATH"; }

const char* PosixPlugin() {
  static const std::string program = [] {
    std::string other = environmentValue("QC_E2E_POSIX_PROGRAM");
    return other.empty() ? std::string(QC_BIN) : other;
  }();
  return program.c_str();
}

const char* SimProgram() {
  static const std::string program = [] {
    std::string other = environmentValue("QC_E2E_SIM_PROGRAM");
    return other.empty() ? std::string(QC_SIM_BIN) : other;
  }();
  return program.c_str();
}

bool PluginSanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return environmentValue("QC_E2E_POSIX_PROGRAM").empty() && !WindowsBuild();
#else
  return false;
#endif
}

// The program of plug-in runs and what starts it: {PosixPlugin()}, or the runner starting the
// launcher (tests/standin/launcher.cpp), which starts the program with the home variables
// the run chose as QC_E2E_HOMEDRIVE, QC_E2E_HOMEPATH, QC_E2E_USERPROFILE and QC_E2E_LOCALAPPDATA.
std::vector<std::string> PluginCommand() {
  if (!WindowsBuild()) return {PosixPlugin()};
  std::vector<std::string> command;
  if (std::string runner = environmentValue("QC_E2E_RUNNER"); !runner.empty()) command.push_back(runner);
  command.push_back(environmentValue("QC_E2E_LAUNCHER"));
  command.push_back(WindowsPath(environmentValue("QC_E2E_PROGRAM")));
  return command;
}

// A run's own variables, with the home variables of the Windows build under the names the
// launcher takes them from.
std::map<std::string, std::string> PluginEnv(const std::map<std::string, std::string>& env) {
  if (!WindowsBuild()) return env;
  std::map<std::string, std::string> named;
  for (const auto& [name, value] : env) {
    const bool home = name == "HOMEDRIVE" || name == "HOMEPATH" || name == "USERPROFILE" || name == "LOCALAPPDATA";
    named[home ? "QC_E2E_" + name : name] = value;
  }
  return named;
}

const char* StandinWrapperScript() { return kStandinWrapper; }

std::string StandinProgram() { return environmentValue("QC_E2E_STANDIN"); }

}  // namespace e2e
