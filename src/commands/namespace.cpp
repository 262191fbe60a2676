// namespace get and set: the private registry's namespace. Both print the namespace the service
// answers with.
#include <string>

#include "commands/service_call.h"
#include "support/json.h"
#include "terminal/service_text.h"

namespace qc {

namespace {

// The reply is read as a map of texts: the key is matched exactly, and anything but a
// string value leaves the namespace empty.
std::string namespaceOf(const std::string& body) {
  auto doc = json::Parse(body);
  if (!doc || !doc->is_object()) return {};
  auto it = doc->find("namespace");
  return it != doc->end() && it->is_string() ? it->get<std::string>() : std::string();
}

void get(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "GET", "/registry/namespaces", 200);
  ctx.ui.Say(ServiceText(namespaceOf(response.body)));
}

void set(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "PUT", "/registry/namespaces/" + NameSegmentOrFail(ctx.args.at(2)), 201);
  ctx.ui.Say(ServiceText(namespaceOf(response.body)));
}

using Count = SubCommand::Count;

}  // namespace

extern const CommandEntry kNamespaceCommand = {
    "namespace",
    "Manage your Qel Containers private registry",
    "halcyra qc namespace set|get [NAMESPACE]",
    {"namespace", "Manage your Qel Containers private registry.", 90},
    {.serviceLibraries = true},
    1,
    {
        {"set", Count::Exactly, 3, "halcyra qc namespace set NAMESPACE", set},
        {"get", Count::Any, 0, "", get},
    },
};

}  // namespace qc
