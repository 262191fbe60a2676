// info: the plug-in's configuration and login, then the service's version, namespace, quotas,
// usage and bound public addresses, then its system messages.
//
// Four requests run at once, each on its own task; the command's thread takes their results
// in a fixed order (usage, version, namespace, public addresses), so the lines never depend
// on which request finishes first. A task's failure travels with its result and is raised
// here when that result is taken: lines printed before it stay, none after it are printed.
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/api_paths.h"
#include "commands/command_failures.h"
#include "commands/info_line.h"
#include "commands/info_replies.h"
#include "commands/registry_host.h"
#include "commands/service_call.h"
#include "support/error.h"
#include "support/handoff.h"
#include "support/task_group.h"
#include "terminal/service_text.h"

namespace qc {
namespace {

// The paths of the four requests that run at once, in the order their tasks start.
constexpr const char* kVersionPath = "/containers/version";
constexpr const char* kUsagePath = "/containers/usage";

// The service knows the user by the client certificate alone: no token or space headers.
ServiceCall infoCall(const HostValues& host, const std::string& path) {
  ServiceCall call;
  call.url = ServiceUrl(host, path);
  return call;
}

// What every reply of info must be. Its requests carry no login, so a 401 is not the login's.
const Reply kInfoReply{.success = {200}, .unauthorizedIsLogin = false};

// The four requests that start together: their connections can be opened ahead.
std::vector<ExpectedCall> infoCalls(const Args&, const HostValues& host) {
  std::vector<ExpectedCall> calls;
  for (const std::string& path :
       {std::string(kVersionPath), std::string(kNamespacesPath), std::string(kUsagePath), AddressListPath()})
    calls.push_back({infoCall(host, path)});
  return calls;
}

// Sends one task's request. Every failure is returned as a value for the task to hand over:
// the request's own (key pair, CA, transport) and any status but 200, which becomes the body
// failure's text.
template <class Reader>
auto fetch(const CommandContext& ctx, const std::string& path, Reader read) -> Result<decltype(read(std::string()))> {
  Result<HttpResponse> sent = ctx.service->Send(infoCall(ctx.host, path));
  if (!sent.ok()) return {{}, sent.error};
  if (std::optional<CommandFailure> failure = ReplyFailure(sent.value, kInfoReply)) {
    return {{}, Error(failure->message())};
  }
  return {read(sent.value.body), std::nullopt};
}

// Runs on the command's thread, after the four tasks.
void printMessages(const CommandContext& ctx) {
  HttpResponse response = SendOrFail(ctx, infoCall(ctx.host, "/containers/messages"), kInfoReply);
  std::string block = SystemMessages(response.body);
  if (block.empty()) return;
  block.pop_back();  // Say ends the last line itself
  ctx.ui.Say(ServiceText(block));
}

// Takes a task's result; a failure it handed over ends the command here.
template <class T>
T take(Handoff<Result<T>>& point) {
  Result<T> result = point.Take();  // raises what a task raised unexpectedly
  if (result.error) throw CommandFailure::Failed(result.error->message);
  return std::move(result.value);
}

// The lines of the plug-in's own values, before the service's.
void printLocalLines(CommandContext& ctx, const std::string& regHost) {
  const HostValues& host = ctx.host;
  PrintInfoLine(ctx.ui, "Date/Time", InfoDateTime());
  const char* trace = std::getenv("HALCYRA_TRACE");
  PrintInfoLine(ctx.ui, "Debug mode", trace ? trace : "");
  PrintInfoLine(ctx.ui, "Vanto host/url", host.service);
  PrintInfoLine(ctx.ui, "Registry host", ServiceText(regHost));
  PrintInfoLine(ctx.ui, "Halcyra api host/url", host.cfApi);
  if (!host.orgName.empty()) PrintInfoLine(ctx.ui, "Halcyra Org", host.orgName + "(" + host.orgId + ")");
  if (!host.spaceName.empty()) PrintInfoLine(ctx.ui, "Halcyra Space", host.spaceName + "(" + host.spaceId + ")");
  PrintInfoLine(ctx.ui, "Vanto CLI Version", ctx.metadata.Version.String());
}

// Tells the newer-build check's result where the dispatcher left it to the command.
void tellNewestBuild(const CommandContext& ctx) {
  if (ctx.finishNewestBuild) ctx.finishNewestBuild();
}

// The four requests start together and travel while the newer-build check's "curl" runs and
// the local lines are printed; the answers are printed in a fixed order once they are in.
void info(CommandContext& ctx) {
  // Without the initialisation nothing is sent: the failure comes after the Date/Time line.
  std::optional<std::string> regHost;
  try {
    regHost = InitialisedRegistryHost(ctx);
  } catch (...) {
    tellNewestBuild(ctx);
    PrintInfoLine(ctx.ui, "Date/Time", InfoDateTime());
    throw;
  }
  // A trace keeps the check's records before those of the requests.
  if (ctx.trace.Records()) tellNewestBuild(ctx);

  Handoff<Result<std::string>> versionPoint, namespacePoint, ipPoint;
  Handoff<Result<std::vector<InfoValue>>> usagePoint;
  {
    TaskGroup tasks;  // declared after the points: closed and joined before they go
    const CommandContext& shared = ctx;
    tasks.Start(versionPoint, [&] { return fetch(shared, kVersionPath, VersionText); });
    tasks.Start(namespacePoint, [&] { return fetch(shared, kNamespacesPath, NamespaceText); });
    tasks.Start(usagePoint, [&] { return fetch(shared, kUsagePath, UsageLines); });
    tasks.Start(ipPoint, [&] { return fetch(shared, AddressListPath(), BoundAddressCount); });

    tellNewestBuild(ctx);
    printLocalLines(ctx, *regHost);
    const std::vector<InfoValue> usage = take(usagePoint);
    PrintInfoLine(ctx.ui, "Vanto API Version", ServiceText(take(versionPoint)));
    PrintInfoLine(ctx.ui, "namespace", ServiceText(take(namespacePoint)));
    for (const InfoValue& line : usage) PrintInfoLine(ctx.ui, line.title, line.value);
    PrintInfoLine(ctx.ui, "Public IPs bound", take(ipPoint));
  }
  printMessages(ctx);
}

}  // namespace

extern const CommandEntry kInfoCommand = {
    .word = "info",
    .description = "Display information about Qel Containers",
    .usage = "halcyra qc info",
    .help = {.entry = "info", .text = "Display information about Qel Containers.", .position = 50},
    .needs = {.newestBuild = true, .newestBuildLate = true, .serviceLibraries = true},
    .handler = info,
    .expectedCalls = infoCalls,
};

}  // namespace qc
