// group update: exactly one of min, max, desired and auto, sent as a PATCH with a JSON body.
#include <algorithm>
#include <array>
#include <cctype>

#include "commands/group_json_call.h"
#include "commands/service_call.h"
#include "core/multi_cmd.h"
#include "core/service_request.h"
#include "core/utils.h"
#include "support/json.h"
#include "support/options.h"
#include "support/url.h"
#include "terminal/ui.h"

namespace qc {
namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// The options are parsed from the second argument on, while the group name is read as the very
// last argument, not from the parser.
void MultiCmd::Group_update(const std::string& tok, const std::string& space_id, const Args& args) {
  std::string min, max, desired, autoRecovery;
  OptionSet set("plugin_command");
  set.String(&min, "min", "", "Minimum Instances");
  set.String(&max, "max", "", "Maximum Instances");
  set.String(&desired, "desired", "", "Desired Instances");
  set.String(&autoRecovery, "auto", "", "auto-recovery");
  set.Parse(Args(args.begin() + (args.empty() ? 0 : 1), args.end()));

  const std::array<const std::string*, 4> values = {&min, &max, &desired, &autoRecovery};
  // Options are counted by non-empty text, so one given as an empty string counts as absent.
  // "--min 1 --max 3" counts 2 and gets the one-at-a-time message.
  const auto given = std::count_if(values.begin(), values.end(), [](const std::string* v) { return !v->empty(); });
  if (given == 0) {
    StdUI().FailedWithUsage(textf(
        "%s group update [--min MIN_INSTANCE_COUNT] [--max MAX_INSTANCE_COUNT] "
        "[--desired DESIRED_INSTANCE_COUNT] [--auto true|false] GROUP_NAME",
        {"halcyra qc"}));
  }
  if (given > 1) StdUI().Failed("Only one update parameter can be set at a time. Try again.");
  if (args.back().empty()) failMissingGroupName();

  const std::string url = serviceUrl("/containers/groups/" + EncodePathSegment(args.back()));
  // Counts travel as the text the user typed, with no numeric check here: "--min 2" gives
  // {"NumberInstances":{"Min":"2"}}. With --auto the inner object stays empty but is still sent.
  json::SortedJson counts = json::SortedJson::object();
  if (!desired.empty()) counts["Desired"] = desired;
  if (!max.empty()) counts["Max"] = max;
  if (!min.empty()) counts["Min"] = min;
  json::SortedJson body = {{"NumberInstances", counts}};
  if (!autoRecovery.empty()) {
    StdUI().Say(
        "Auto recovery can only be enabled/disabled with the group update command if the --auto flag was "
        "included when the container group was created.");
    // Case is folded before the check, so "TRUE" is accepted and sent as the string "true", not as
    // a JSON boolean.
    const std::string value = lower(autoRecovery);
    if (value != "true" && value != "false") StdUI().Failed("The '--auto' option must be true or false. Try again.");
    body["Autorecovery"] = value;
  }

  std::vector<std::pair<std::string, std::string>> headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  // Without a token the space id is left out too; the two headers go together.
  if (!tok.empty()) {
    headers.emplace_back("X-Auth-Token", tok);
    headers.emplace_back("X-Auth-Project-Id", space_id);
  }
  const std::string text = json::Compact(body);
  HttpResponse response = RequestWithBody(url, "PATCH", headers, text);
  // Tracing follows the request, and the body is traced only by its size.
  debugLog(debugValue, "Url", {url});
  debugLog(debugValue, "Request Header", {HeadersTrace(headers, {"X-Auth-Token"})});
  debugLog(debugValue, "Request Body", {textf("JSON body of %d bytes", {text.size()})});
  debugLog(debugValue, "Response Status", {response.statusLine});

  // The status is checked before OK is printed, so success is reported only after this test.
  if (!statusHas(response, "204")) failUnexpectedStatus(response);
  StdUI().Ok();
  StdUI().Say("Group update was requested.");
}

}  // namespace qc
