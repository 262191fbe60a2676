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

// The name each sub-command but list takes: the last word.
Result<std::string> listPath(const Args&) { return {"/volumes/json", std::nullopt}; }
// back() on an empty list is undefined, so the three builders that use it rely on the
// Count::Exactly and words = 3 settings in the table below.
Result<std::string> inspectPath(const Args& args) { return ResourcePath("/volumes", args.back(), "/json"); }
// The name travels in the query here, not in the path as for inspect and rm, so it is encoded as a
// query value before it is appended.
Result<std::string> createPath(const Args& args) {
  return {"/volumes/create?name=" + EncodeQueryValue(args.back()), std::nullopt};
}
Result<std::string> removePath(const Args& args) { return ResourcePath("/volumes", args.back()); }

// Prints one volume name a line, as each record is read; a body that is not a JSON array
// prints nothing, a record without "volName" an empty line.
void showVolumes(CommandContext& ctx, const HttpResponse& reply) {
  MemoryBudget budget = MemoryBudget::ForReply(reply.body.size());
  // The result is discarded, so a body that cannot be read to its end raises no error here; names
  // already printed stay.
  static_cast<void>(json::ForEachElement(reply.body, budget, [&](const json::SortedJson& record) {
    ctx.ui.SayServiceText(json::GetStringView(record, "volName"));
  }));
}

void showVolume(CommandContext& ctx, const HttpResponse& reply) { ctx.ui.SayServiceText(reply.body); }

// The reply is not looked at: the message repeats the name as typed on the command line, not one
// the service sent back.
void showCreated(CommandContext& ctx, const HttpResponse&) {
  ctx.ui.Ok();
  ctx.ui.Say(Textf("Volume '%s' was created.", {ctx.args.back()}));
}

void showRemoved(CommandContext& ctx, const HttpResponse&) {
  ctx.ui.Ok();
  ctx.ui.Say(Textf("Volume '%s' was removed.", {ctx.args.back()}));
}

using Count = SubCommand::Count;

}  // namespace

// Each sub-command ties its word count to a method, a path builder, a status and a printer. For
// `volume rm data`, the three words are "volume", "rm" and "data"; removePath builds the path for
// DELETE, the status listed is 204, and showRemoved prints the result. Only list takes any count,
// because listPath ignores its arguments.
extern const CommandEntry kVolumeCommand = {
    .word = "volume",
    .description = "Manage persistent volume storage",
    .usage = "halcyra qc volume list|create|rm|inspect VOLUME_NAME",
    .help = {.entry = "volume", .text = "Manage persistent volume storage.", .position = 220},
    .needs = {.serviceLibraries = true},
    .subcommands =
        {
            {.word = "list", .count = Count::Any, .request = {{"GET", listPath, 200}}, .showReply = showVolumes},
            {.word = "rm",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc volume rm VOLUME_NAME",
             .request = {{"DELETE", removePath, 204}},
             .showReply = showRemoved},
            {.word = "create",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc volume create VOLUME_NAME",
             .request = {{"POST", createPath, 201}},
             .showReply = showCreated},
            {.word = "inspect",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc volume inspect VOLUME_NAME",
             .request = {{"GET", inspectPath, 200}},
             .showReply = showVolume},
        },
};

}  // namespace qc
