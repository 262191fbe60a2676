// group create: options, checks, the JSON body, its own request and the creation summary.
#include <cstdlib>

#include "commands/group_create_body.h"
#include "commands/group_json_call.h"
#include "commands/group_records.h"
#include "commands/service_call.h"
#include "core/multi_cmd.h"
#include "core/service_request.h"
#include "core/utils.h"
#include "support/options.h"
#include "terminal/ui.h"

namespace qc {
namespace {

// getenv returns null for an unset variable, and a std::string must not be built from null.
// Callers therefore see unset and empty alike.
std::string envValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void printSummary(const CreateOptions& opts, const HttpResponse& response) {
  UI& ui = StdUI();
  ui.Ok();
  ui.Say("Group creation was requested.");
  Result<CreateInfo> info = decodeCreateInfo(response.body);
  // Stands before the first use of info.value, which means nothing when decoding failed.
  check(info.error);
  if (!info.value.Warnings.empty()) {
    std::vector<std::string> warnings;
    for (const auto& w : info.value.Warnings) warnings.push_back(warningText(w));
    ui.Warn(textf("%v", {warnings}));
  }
  // Name and counts are the ones sent, after the instance rule; the id alone comes from the reply.
  ui.Say(textf("Created group %s (id: %s).", {opts.name, info.value.ID}));
  ui.Say(textf("Minimum container instances: %s", {opts.min}));
  ui.Say(textf("Maximum container instances: %s", {opts.max}));
  ui.Say(textf("Desired container instances: %s", {opts.desired}));
}

}  // namespace

void MultiCmd::Group_create(const std::string& tok, const std::string& /*space_id*/, const Args& args) {
  CreateOptions opts;
  OptionSet set("plugin_command");
  registerCreateOptions(set, opts);
  // Skips the sub-command word in args[0]. For an empty list the offset is 0, since begin() + 1
  // would lie past the end.
  opts.words = set.Parse(Args(args.begin() + (args.empty() ? 0 : 1), args.end()));

  if (!opts.envFile.empty()) StdUI().Say(opts.envFile);
  // Has to come before the body and the summary, which both read the adjusted counts.
  applyInstanceRule(opts);
  const std::string regHost = getConfig().regHost;

  Result<json::SortedJson> body = buildCreateBody(opts, regHost);
  // Failed raises the failure itself, so a body that did not pass the checks gets no route and is
  // not sent.
  if (body.error) StdUI().Failed(body.error->message);

  debugLog(debugValue, "Requesting route map:", {"True"});
  debugLog(debugValue, "HostName:", {opts.hostname});
  debugLog(debugValue, "Domain:", {opts.domain});
  addRoute(body.value, opts);

  const std::string url = serviceUrl("/containers/groups");
  const std::string apiKey = envValue("API_KEY");
  std::vector<std::pair<std::string, std::string>> headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  // Both headers or neither: they need --bind and a value in API_KEY.
  if (!opts.bind.empty() && !apiKey.empty()) {
    headers.emplace_back("X-API-Key", apiKey);
    headers.emplace_back("X-CF-Token", tok);
  }

  HttpResponse response = RequestWithBody(url, "POST", headers, json::Compact(body.value));
  // These lines are written once the reply is there, so a request that ends in an exception leaves
  // none of them in the log.
  debugLog(debugValue, "Url", {url});
  debugLog(debugValue, "Request Header", {HeadersTrace(headers, {"X-API-Key", "X-CF-Token"})});
  debugLog(debugValue, "Response Status", {response.statusLine});

  // failUnexpectedStatus does not return, so the summary is printed for a 201 alone.
  if (!statusHas(response, "201")) failUnexpectedStatus(response);
  printSummary(opts, response);
}

}  // namespace qc
