// volume list, inspect, create and rm: persistent volume storage.
#include <string>
#include <vector>

#include "commands/service_call.h"
#include "support/json.h"
#include "support/memory_budget.h"
#include "support/text_forms.h"
#include "support/url.h"

namespace qc {
namespace {

// The resource path of each sub-command's one request (the handlers and expectedCalls below);
// `segment` is the name as one path segment (NameSegment).
std::string listPath() { return "/volumes/json"; }
std::string inspectPath(const std::string& segment) { return "/volumes/" + segment + "/json"; }
std::string createPath(const std::string& name) { return "/volumes/create?name=" + EncodeQueryValue(name); }
std::string removePath(const std::string& segment) { return "/volumes/" + segment; }

// Prints one volume name a line, as each record is read; a body that is not a JSON array
// prints nothing, a record without "volName" an empty line.
void list(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "GET", listPath(), 200);
  MemoryBudget budget = MemoryBudget::ForReply(response.body.size());
  static_cast<void>(json::ForEachElement(response.body, budget, [&](const json::SortedJson& record) {
    ctx.ui.SayServiceText(json::GetStringView(record, "volName"));
  }));
}

void inspect(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "GET", inspectPath(NameSegmentOrFail(ctx.args.back())), 200);
  ctx.ui.SayServiceText(response.body);
}

void create(CommandContext& ctx) {
  const std::string& name = ctx.args.back();
  CallService(ctx, "POST", createPath(name), 201);
  ctx.ui.Ok();
  ctx.ui.Say(Textf("Volume '%s' was created.", {name}));
}

void remove(CommandContext& ctx) {
  const std::string& name = ctx.args.back();
  CallService(ctx, "DELETE", removePath(NameSegmentOrFail(name)), 204);
  ctx.ui.Ok();
  ctx.ui.Say(Textf("Volume '%s' was removed.", {name}));
}

// The one request of the sub-command that the command line names, as the handler sends it.
std::vector<ExpectedCall> expectedCalls(const Args& args, const HostValues& host) {
  if (args.size() < 2) return {};
  const std::string& word = args[1];
  if (word == "list") return {{LoginCall(host, "GET", listPath())}};
  if (args.size() != 3) return {};
  if (word == "create") return {{LoginCall(host, "POST", createPath(args[2]))}};
  // A name that cannot be a path segment is refused by the handler: nothing to open.
  Result<std::string> segment = NameSegment(args[2]);
  if (segment.error) return {};
  if (word == "inspect") return {{LoginCall(host, "GET", inspectPath(segment.value))}};
  if (word == "rm") return {{LoginCall(host, "DELETE", removePath(segment.value))}};
  return {};
}

using Count = SubCommand::Count;

}  // namespace

extern const CommandEntry kVolumeCommand = {
    .word = "volume",
    .description = "Manage persistent volume storage",
    .usage = "halcyra qc volume list|create|rm|inspect VOLUME_NAME",
    .help = {.entry = "volume", .text = "Manage persistent volume storage.", .position = 220},
    .needs = {.serviceLibraries = true},
    .subcommands =
        {
            {.word = "list", .count = Count::Any, .handler = list},
            {.word = "rm",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc volume rm VOLUME_NAME",
             .handler = remove},
            {.word = "create",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc volume create VOLUME_NAME",
             .handler = create},
            {.word = "inspect",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc volume inspect VOLUME_NAME",
             .handler = inspect},
        },
    .expectedCalls = expectedCalls,
};

}  // namespace qc
