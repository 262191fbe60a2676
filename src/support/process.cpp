// Runs outside programs: the program is resolved on the search path first so a missing
// program gives a clear message (the search rules are the platform's, in
// executable_search_<platform>.cpp); starting it and wiring its streams is the platform's part
// too (process_<platform>.cpp behind support/process_platform.h).
#include "support/process.h"

#include "support/process_platform.h"

namespace qc {
namespace {

void (*beforeProgramStarts)() = nullptr;

}  // namespace

void SetBeforeProgramStarts(void (*prepare)()) { beforeProgramStarts = prepare; }

bool FindOnPath(const std::string& name) { return LookPath(name).ok(); }

namespace process_platform {

bool KeepCaptured(std::string& collected, std::string_view data, size_t limit) {
  const size_t room = limit == 0 ? data.size() : limit - collected.size();
  collected.append(data.substr(0, room));
  return data.size() > room;
}

}  // namespace process_platform

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty()) {
    result.startError = "exec: no command";
    return result;
  }
  Result<std::string> program = LookPath(argv[0]);
  if (!program.ok()) {
    result.startError = program.error->message;
    return result;
  }

  if (beforeProgramStarts) beforeProgramStarts();
  process_platform::Run(program.value, argv, options, result);
  return result;
}

}  // namespace qc
