// The info command: the plug-in's configuration and login, then the service's version,
// namespace, quotas, usage and bound public addresses, then its system messages.
//
// Four requests run at once, each on its own task; the command's thread takes their results
// in a fixed order (usage, version, namespace, public addresses), so the lines never depend
// on which request finishes first. A task's failure travels with its result and is raised
// here when that result is taken: lines printed before it stay, none after it are printed.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "commands/handoff.h"
#include "commands/info_line.h"
#include "commands/info_replies.h"
#include "commands/service_call.h"
#include "commands/task_group.h"
#include "core/command_failure.h"
#include "core/service_request.h"
#include "support/error.h"
#include "terminal/ui.h"

namespace qc {

namespace {

std::string infoUrl(const std::string& api, const std::string& path) {
  return api + ":" + nginx_port + "/" + Ver_Num + path;
}

// Sends one task's request. Every failure is returned as a value for the task to hand over:
// the request's own (key pair, CA, transport) and any status without "200", which becomes
// "\n" + body + "\n".
template <class Reader>
auto fetch(const std::string& api, const std::string& path, const std::string& tok, const std::string& space_id,
           Reader read) -> Result<decltype(read(std::string()))> {
  Result<HttpResponse> sent = TaskRequest(infoUrl(api, path), "GET", tok, space_id);
  if (!sent.ok()) return {{}, sent.error};
  if (!statusHas(sent.value, "200")) return {{}, Error(bodyFailureText(sent.value))};
  return {read(sent.value.body), std::nullopt};
}

Result<std::vector<std::string>> get_usage(const std::string& api, const std::string& tok,
                                           const std::string& space_id) {
  return fetch(api, "/containers/usage", tok, space_id, usageValues);
}

Result<std::string> get_vanto_api_version(const std::string& api) {
  return fetch(api, "/containers/version", "", "", versionText);
}

Result<std::string> get_namespace(const std::string& api, const std::string& tok, const std::string& space_id) {
  return fetch(api, "/registry/namespaces", tok, space_id, namespaceText);
}

Result<std::string> get_ip_bind(const std::string& api, const std::string& tok, const std::string& space_id) {
  return fetch(api, "/containers/floating-ips?all=true", tok, space_id, boundAddressCount);
}

// Runs on the command's thread, after the four tasks.
void get_message(const std::string& api, const std::string& tok, const std::string& space_id) {
  HttpResponse response = Request(infoUrl(api, "/containers/messages"), "GET", tok, space_id);
  if (!statusHas(response, "200")) failWithBody(response);
  std::string block = systemMessages(response.body);
  if (block.empty()) return;
  block.pop_back();  // Say ends the last line itself
  StdUI().Say(block);
}

// Takes a task's result; a failure it handed over ends the command here.
template <class T>
T take(Handoff<Result<T>>& point) {
  Result<T> result = point.Take();  // raises what a task raised unexpectedly
  if (result.error) {
    StdUI().Failed(result.error->message);
    throw CommandFailure(result.error->message);  // Failed does not return
  }
  return std::move(result.value);
}

void runParallel(const std::string& vanto_api, const std::string& tok, const std::string& space_id) {
  Handoff<Result<std::string>> versionPoint, namespacePoint, ipPoint;
  Handoff<Result<std::vector<std::string>>> usagePoint;
  {
    TaskGroup tasks;  // declared after the points: closed and joined before they go
    tasks.Start(versionPoint, [&] { return get_vanto_api_version(vanto_api); });
    tasks.Start(namespacePoint, [&] { return get_namespace(vanto_api, tok, space_id); });
    tasks.Start(usagePoint, [&] { return get_usage(vanto_api, tok, space_id); });
    tasks.Start(ipPoint, [&] { return get_ip_bind(vanto_api, tok, space_id); });

    const std::vector<std::string> usage = take(usagePoint);
    print_info("Vanto API Version", take(versionPoint));
    print_info("namespace", take(namespacePoint));
    static const char* const kUsageTitles[] = {
        "Containers limit",  "Containers usage",  "Containers running",
        "CPU limit (cores)", "CPU usage (cores)", "Memory limit(MB)",
        "Memory usage(MB)",  "Floating IPs limit", "Floating IPs allocated",
    };
    for (size_t i = 0; i < std::size(kUsageTitles) && i < usage.size(); ++i) print_info(kUsageTitles[i], usage[i]);
    print_info("Public IPs bound", take(ipPoint));
  }
  get_message(vanto_api, tok, space_id);
}

}  // namespace

void MultiCmd::Get_Info(const std::string& /*tok*/, const std::string& space_id, const std::string& space_name,
                        const std::string& org_id, const std::string& org_name, const std::string& cf_api,
                        const std::string& /*api_version*/) {
  const PluginMetadata metadata = GetMetadata();
  print_info("Date/Time", infoDateTime());
  const ConfigValues config = getConfig();  // ends the command when init has not run
  print_info("Debug mode", config.debug);
  print_info("Vanto host/url", vantoHost);
  print_info("Registry host", config.regHost);
  print_info("Halcyra api host/url", cf_api);
  if (!org_name.empty()) print_info("Halcyra Org", org_name + "(" + org_id + ")");
  if (!space_name.empty()) print_info("Halcyra Space", space_name + "(" + space_id + ")");
  print_info("Vanto CLI Version", metadata.Version.String());
  // The service knows the user by the client certificate alone: no token or space headers.
  runParallel(vantoHost, "", "");
}

}  // namespace qc
