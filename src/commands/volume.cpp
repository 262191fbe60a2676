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
std::string volumesPath() { return "/volumes/json"; }
std::string volumeInspectPath(const std::string& segment) { return "/volumes/" + segment + "/json"; }
std::string volumeCreatePath(const std::string& name) { return "/volumes/create?name=" + EncodeQueryValue(name); }
std::string volumePath(const std::string& segment) { return "/volumes/" + segment; }

// Prints one volume name a line, as each record is read; a body that is not a JSON array
// prints nothing, a record without "volName" an empty line.
void listVolumes(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "GET", volumesPath(), 200);
  MemoryBudget budget = MemoryBudget::ForReply(response.body.size());
  static_cast<void>(json::ForEachElement(response.body, budget, [&](const json::SortedJson& record) {
    ctx.ui.SayServiceText(json::GetStringView(record, "volName"));
  }));
}

void inspectVolume(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "GET", volumeInspectPath(NameSegmentOrFail(ctx.args.back())), 200);
  ctx.ui.SayServiceText(response.body);
}

void createVolume(CommandContext& ctx) {
  const std::string& name = ctx.args.back();
  CallService(ctx, "POST", volumeCreatePath(name), 201);
  ctx.ui.Ok();
  ctx.ui.Say(Textf("Volume '%s' was created.", {name}));
}

void removeVolume(CommandContext& ctx) {
  const std::string& name = ctx.args.back();
  CallService(ctx, "DELETE", volumePath(NameSegmentOrFail(name)), 204);
  ctx.ui.Ok();
  ctx.ui.Say(Textf("Volume '%s' was removed.", {name}));
}

// The one request of the sub-command that the command line names, as the handler sends it.
std::vector<ExpectedCall> volumeCalls(const Args& args, const HostValues& host) {
  if (args.size() < 2) return {};
  const std::string& word = args[1];
  if (word == "list") return {{LoginCall(host, "GET", volumesPath())}};
  if (args.size() != 3) return {};
  if (word == "create") return {{LoginCall(host, "POST", volumeCreatePath(args[2]))}};
  // A name that cannot be a path segment is refused by the handler: nothing to open.
  Result<std::string> segment = NameSegment(args[2]);
  if (segment.error) return {};
  if (word == "inspect") return {{LoginCall(host, "GET", volumeInspectPath(segment.value))}};
  if (word == "rm") return {{LoginCall(host, "DELETE", volumePath(segment.value))}};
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
            {.word = "list", .count = Count::Any, .handler = listVolumes},
            {.word = "rm",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc volume rm VOLUME_NAME",
             .handler = removeVolume},
            {.word = "create",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc volume create VOLUME_NAME",
             .handler = createVolume},
            {.word = "inspect",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc volume inspect VOLUME_NAME",
             .handler = inspectVolume},
        },
    .expectedCalls = volumeCalls,
};

}  // namespace qc
