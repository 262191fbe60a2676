// logs: a container's standard-output log, or its standard-error log with --stderr.
#include <string>
#include <vector>

#include "commands/service_call.h"
#include "support/options.h"
#include "support/url.h"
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

  std::string path = "/containers/" + EncodePathSegment(rest.front()) + "/logs";
  if (wantStderr) path += "?stderr";
  HttpResponse response = CallService(ctx, "GET", path, 200);
  ctx.ui.Say(response.body);
  ctx.ui.Say("");
}

}  // namespace

extern const CommandEntry kLogsCommand = {
    "logs", "Retrieve container logs", kUsage, {"logs", "Retrieve container logs.", 80},
    {.serviceLibraries = true}, 2, {}, logs,
};

}  // namespace qc
