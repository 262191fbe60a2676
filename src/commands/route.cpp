// route map and unmap: hostname routes to groups, twins that differ in path suffix, success
// codes and success message.
#include <string>
#include <vector>

#include "commands/api_paths.h"
#include "commands/command_failures.h"
#include "commands/service_call.h"
#include "support/json.h"
#include "support/options.h"
#include "support/text_forms.h"

namespace qc {
namespace {

// Domain and host stay empty when their options are not given; the group is not empty once
// parseRouteArgs returns.
struct RouteRequest {
  std::string domain, host, group;
};

// The suffix carries its own leading slash, because ResourcePath appends it to the group name
// without a separator.
struct RouteKind {
  const char* suffix;
  std::vector<int> successCodes;
};

// The long and short spellings of an option are bound to the same field, so the request code need
// not know which one was typed.
RouteRequest parseRouteArgs(CommandContext& ctx) {
  RouteRequest r;
  OptionSet set("plugin_command");
  set.String(&r.domain, "domain", "", "domain name for the route");
  set.String(&r.domain, "d", "", "domain name for the route(shorthand)");
  set.String(&r.host, "hostname", "", "host name for the route");
  set.String(&r.host, "n", "", "host name for the route(shorthand)");
  // Skips the command and sub-command words: for "route map -n www -d example.com web" parsing
  // starts at "-n" and leaves "web" as the group. Starting at begin() + 2 relies on the minimum of
  // three words declared in kRouteCommand.
  const std::vector<std::string> words = set.Parse(Args(ctx.args.begin() + 2, ctx.args.end()));
  TraceLine(ctx.trace, "parsed_domain", {r.domain});
  TraceLine(ctx.trace, "parsed_host", {r.host});
  // The word count alone does not ensure a group: options count as words too, and an empty
  // argument also passes it.
  if (words.empty() || words.front().empty()) throw MissingGroupName();
  r.group = words.front();
  TraceLine(ctx.trace, "parsed_group_name", {r.group});
  return r;
}

// Sends the route request; returns only when the status is one of the success codes.
void sendRoute(const CommandContext& ctx, const RouteRequest& r, const RouteKind& kind) {
  ServiceCall call;
  call.method = "POST";
  call.url = ServiceUrl(ctx, ResourcePathOrFail(kGroupsPath, r.group, kind.suffix));
  call.headers = JsonHeaders();
  // Both keys are always sent, with an empty string for an option that was not given.
  call.body = json::Compact(json::SortedJson{{"domain", r.domain}, {"host", r.host}});
  SendOrFail(ctx, call, {.success = kind.successCodes, .keyPairOnPlainLines = true});
}

void map(CommandContext& ctx) {
  const RouteRequest r = parseRouteArgs(ctx);
  // 201 counts as success here but not for unmap, where it would end the command as a failure.
  sendRoute(ctx, r, {"/maproute", {200, 201}});
  ctx.ui.Ok();
  ctx.ui.Say(Textf("Route '%s' was mapped to container '%s'.", {r.host + "." + r.domain, r.group}));
}

void unmap(CommandContext& ctx) {
  const RouteRequest r = parseRouteArgs(ctx);
  sendRoute(ctx, r, {"/unmaproute", {200}});
  ctx.ui.Ok();
  ctx.ui.Say(Textf("Unmap route request was submitted for '%s'.", {r.group}));
}

using Count = SubCommand::Count;

}  // namespace

// Both sub-commands use a handler instead of a declared request, since they parse options and send
// a body; PlannedCalls therefore plans nothing for them.
extern const CommandEntry kRouteCommand = {
    .word = "route",
    .description = "Manage hostname routing to groups",
    .usage = "halcyra qc route map|unmap [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME",
    .help = {.entry = "route", .text = "Manage hostname routing to groups.", .position = 160},
    .needs = {.serviceLibraries = true},
    .subcommands =
        {
            {.word = "map",
             .count = Count::AtLeast,
             .words = 3,
             .usage = "halcyra qc route map [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME",
             .handler = map},
            {.word = "unmap",
             .count = Count::AtLeast,
             .words = 3,
             .usage = "halcyra qc route unmap [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME",
             .handler = unmap},
        },
};

}  // namespace qc
