// logs: a container's standard-output log, or its standard-error log with --stderr.
#include <string>
#include <string_view>
#include <vector>

#include "commands/service_call.h"
#include "support/options.h"
#include "terminal/console.h"
#include "terminal/service_text.h"
#include "terminal/usage_failure.h"

namespace qc {
namespace {

constexpr const char* kUsage = "halcyra qc logs [--stderr] CONTAINER_INSTANCE_ID";

void logs(CommandContext& ctx) {
  OptionSet options("log_command");
  bool wantStderr = false;
  bool wantStdout = true;  // accepted for symmetry; the output log is the default anyway
  options.Bool(&wantStderr, "stderr", false, "get error log");
  options.Bool(&wantStdout, "stdout", true, "get output log, default");
  // Options stop at the first other word, so a flag after the identifier is ignored.
  const std::vector<std::string> rest = options.Parse(ctx.rest());
  if (rest.empty()) throw IncorrectUsage(kUsage);

  std::string path = ResourcePathOrFail("/containers", rest.front(), "/logs");
  if (wantStderr) path += "?stderr";
  // A log may be larger than anything else the service sends: it is written out as it arrives,
  // never held whole. The status comes before the first byte of the body, so only the body of
  // a success is written out; any other is read whole for the failure message, as elsewhere.
  ServiceTextStream shown = ServiceTextStream::ForStdout();
  bool lineOpen = false;  // the last byte written out was not a newline
  BodyStream toStdout;
  toStdout.wants = [](int code) { return code == 200; };
  toStdout.write = [&](std::string_view piece) {
    const std::string_view text = shown.Take(piece);
    if (!text.empty()) lineOpen = text.back() != '\n';
    return TryWriteStdout(text);
  };
  try {
    CallService(ctx, "GET", path, 200, {}, toStdout);
  } catch (const CommandFailure&) {
    // A reply cut short after part of the log was written: the failure starts on a line of its own.
    if (lineOpen) WriteStdout("\n");
    throw;
  }
  // The log, a line break, then an empty line.
  ctx.ui.Say(shown.Finish());
  ctx.ui.Say("");
}

}  // namespace

extern const CommandEntry kLogsCommand = {
    .word = "logs",
    .description = "Retrieve container logs",
    .usage = kUsage,
    .help = {.entry = "logs", .text = "Retrieve container logs.", .position = 80},
    .needs = {.serviceLibraries = true},
    .minWords = 2,
    .handler = logs,
};

}  // namespace qc
