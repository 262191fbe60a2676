// route map and unmap: twins that differ in path suffix, success codes and success message.
#include <string>
#include <vector>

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

struct RouteRequest {
  std::string domain, host, group;
};

struct RouteKind {
  const char* suffix;
  std::vector<std::string> successCodes;
};

RouteRequest parseRouteArgs(const Args& args) {
  RouteRequest r;
  OptionSet set("plugin_command");
  set.String(&r.domain, "domain", "", "domain name for the route");
  set.String(&r.domain, "d", "", "domain name for the route(shorthand)");
  set.String(&r.host, "hostname", "", "host name for the route");
  set.String(&r.host, "n", "", "host name for the route(shorthand)");
  const std::vector<std::string> words = set.Parse(Args(args.begin() + (args.empty() ? 0 : 1), args.end()));
  debugLog(debugValue, "parsed_domain", {r.domain});
  debugLog(debugValue, "parsed_host", {r.host});
  if (words.empty() || words.front().empty()) failMissingGroupName();
  r.group = words.front();
  debugLog(debugValue, "parsed_group_name", {r.group});
  return r;
}

// Sends the route request; returns only when the status line holds one of the success codes.
void sendRoute(const MultiCmd& cmd, const RouteRequest& r, const RouteKind& kind) {
  const std::string url = cmd.serviceUrl("/containers/groups/" + EncodePathSegment(r.group) + kind.suffix);
  debugLog(debugValue, "url", {url});
  const json::SortedJson body = {{"domain", r.domain}, {"host", r.host}};
  const std::vector<std::pair<std::string, std::string>> headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  // A key pair that cannot be loaded is reported on two plain lines, without "FAILED".
  HttpResponse response = RequestWithBody(url, "POST", headers, json::Compact(body), KeyPairFailure::ReportAndExit);
  debugLog(debugValue, "Resp Status: ", {response.statusLine});
  debugLog(debugValue, "Resp Header: ", {HeadersTrace(response.headers)});
  for (const std::string& code : kind.successCodes) {
    if (statusHas(response, code)) return;
  }
  failUnexpectedStatus(response);
}

}  // namespace

void MultiCmd::Route_map(const std::string& /*tok*/, const std::string& /*space_id*/, const Args& args) {
  const RouteRequest r = parseRouteArgs(args);
  sendRoute(*this, r, {"/maproute", {"200", "201"}});
  StdUI().Ok();
  StdUI().Say(textf("Route '%s' was mapped to container '%s'.", {r.host + "." + r.domain, r.group}));
}

void MultiCmd::Route_unmap(const std::string& /*tok*/, const std::string& /*space_id*/, const Args& args) {
  const RouteRequest r = parseRouteArgs(args);
  sendRoute(*this, r, {"/unmaproute", {"200"}});
  StdUI().Ok();
  StdUI().Say(textf("Unmap route request was submitted for '%s'.", {r.group}));
}

}  // namespace qc
