// volume list, inspect, create and rm: persistent volume storage.
#include <string>

#include "commands/service_call.h"
#include "support/json.h"
#include "support/text_forms.h"
#include "support/url.h"
#include "terminal/service_text.h"

namespace qc {
namespace {

// Prints one volume name a line; a body that is not a JSON array prints nothing, a record
// without "volName" an empty line.
void list(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "GET", "/volumes/json", 200);
  auto doc = json::Parse(response.body);
  if (!doc || !doc->is_array()) return;
  for (const auto& record : *doc) ctx.ui.Say(ServiceText(json::GetString(record, "volName")));
}

void inspect(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "GET", "/volumes/" + NameSegmentOrFail(ctx.args.back()) + "/json", 200);
  ctx.ui.Say(ServiceText(response.body));
}

void create(CommandContext& ctx) {
  const std::string& name = ctx.args.back();
  CallService(ctx, "POST", "/volumes/create?name=" + EncodeQueryValue(name), 201);
  ctx.ui.Ok();
  ctx.ui.Say(Textf("Volume '%s' was created.", {name}));
}

void remove(CommandContext& ctx) {
  const std::string& name = ctx.args.back();
  CallService(ctx, "DELETE", "/volumes/" + NameSegmentOrFail(name), 204);
  ctx.ui.Ok();
  ctx.ui.Say(Textf("Volume '%s' was removed.", {name}));
}

using Count = SubCommand::Count;

}  // namespace

extern const CommandEntry kVolumeCommand = {
    "volume",
    "Manage persistent volume storage",
    "halcyra qc volume list|create|rm|inspect VOLUME_NAME",
    {"volume", "Manage persistent volume storage.", 220},
    {.serviceLibraries = true},
    1,
    {
        {"list", Count::Any, 0, "", list},
        {"rm", Count::Exactly, 3, "halcyra qc volume rm VOLUME_NAME", remove},
        {"create", Count::Exactly, 3, "halcyra qc volume create VOLUME_NAME", create},
        {"inspect", Count::Exactly, 3, "halcyra qc volume inspect VOLUME_NAME", inspect},
    },
};

}  // namespace qc
