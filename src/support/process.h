// Running outside programs found on the program search path (process_<platform>.cpp and
// executable_search_<platform>.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/error.h"

namespace qc {

enum class StreamMode {
  Inherit,   // share the plug-in's own stream
  Discard,   // /dev/null
  Capture,   // collected into ProcessResult::output (stdout and stderr together when both capture)
  ToStdout,  // (stderr only) the plug-in's standard output
};

struct ProcessOptions {
  StreamMode in = StreamMode::Inherit;  // Capture means: write `input` then close
  StreamMode out = StreamMode::Inherit;
  StreamMode err = StreamMode::Inherit;
  std::string input;
  // Work of the caller's done while the program runs: called once the program has started,
  // before its input is written and its output read (the program waits for both meanwhile).
  std::function<void()> whileRunning;
  // The most bytes of captured output kept; 0 keeps all. A program that writes more is ended
  // (its exit status then tells of the signal) and `outputCut` is set.
  size_t captureLimit = 0;
  // When set, a program still running this long after its start is killed: what it wrote so
  // far is kept and `timedOut` is set.
  std::optional<std::chrono::milliseconds> timeLimit;
};

struct [[nodiscard]] ProcessResult {
  bool started = false;
  std::string startError;  // the system's message when the program could not start
  int exitStatus = -1;     // exit status, or 128+signal when killed by a signal
  int signal = 0;          // the signal that ended the program; 0 when it exited (always on Windows)
  std::string output;      // captured output
  bool outputCut = false;  // the output went beyond the capture limit; `output` holds its start
  bool timedOut = false;   // killed when its time limit ran out
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Called by RunProcess before each program starts (start-up sets it): output the process still
// holds must reach the shared descriptors before the program can write to them. Must not raise.
void SetBeforeProgramStarts(void (*prepare)());

// Whether `name` is found as an executable on PATH.
bool FindOnPath(const std::string& name);

// The path of the executable `name` (searched on PATH when it names no directory, by the
// platform's rules), or the lookup error, e.g. `exec: "cf": executable file not found in $PATH`.
Result<std::string> LookPath(const std::string& name);

}  // namespace qc
