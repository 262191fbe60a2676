// Starting a program for a test and collecting what it did: both outputs, the exit status,
// bounded by a run guard; and the small POSIX helpers the harness shares.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status (128+signal when killed)
};

// Spawns `argv` with exactly `env`, feeds `input`, collects both outputs and waits for the exit.
// argv[0] without a "/" is looked up on env's PATH; a program that cannot be started gives
// status 127. A child still running after 90 s is killed and said so on `err`. With
// `onTerminal`, standard output is the child side of a raw pseudo-terminal and standard input
// is empty.
RunResult SpawnAndCollect(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          const std::string& input, bool onTerminal = false);

// A wait status as a shell shows it: the exit status, or 128+signal.
int DecodeStatus(int raw);

// The error of a failed system call, with errno's text.
std::runtime_error SysError(const std::string& what);

// A file's whole contents; throws when it cannot be read.
std::string FileText(const std::string& path);
// A file's whole contents, or "" when it cannot be read.
std::string FileTextIfAny(const std::string& path);

// An argv or envp array over strings it owns.
struct CStrings {
  std::vector<std::string> store;
  std::vector<char*> ptrs;
  explicit CStrings(std::vector<std::string> items) : store(std::move(items)) {
    for (auto& s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
};

}  // namespace e2e
