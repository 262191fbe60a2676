// Container logs: the standard-output log, or the standard-error log with --stderr.
#include <string>
#include <vector>

#include "commands/service_call.h"
#include "core/command_failure.h"
#include "support/options.h"
#include "support/url.h"
#include "terminal/ui.h"

namespace qc {

void MultiCmd::Get_logs(const std::string& tok, const std::string& space_id, const Args& args) {
  OptionSet options("log_command");
  bool wantStderr = false;
  bool wantStdout = true;  // accepted for symmetry; the output log is the default anyway
  options.Bool(&wantStderr, "stderr", false, "get error log");
  options.Bool(&wantStdout, "stdout", true, "get output log, default");
  // Options stop at the first other word, so a flag after the identifier is ignored.
  const std::vector<std::string> rest =
      options.Parse(args.empty() ? std::vector<std::string>{} : std::vector<std::string>(args.begin() + 1, args.end()));
  if (rest.empty()) {
    StdUI().FailedWithUsage(getUsageForCommand("logs"));
    throw CommandFailure::exitWith(1);  // FailedWithUsage does not return
  }

  std::string path = "/containers/" + EncodePathSegment(rest.front()) + "/logs";
  if (wantStderr) path += "?stderr";
  HttpResponse response = callService(*this, "GET", path, tok, space_id, "200");
  StdUI().Say(response.body);
  StdUI().Say("");
}

}  // namespace qc
