// namespace get and set: the private registry's namespace. Both print the namespace the service
// answers with.
#include <string>
#include <vector>

#include "commands/api_paths.h"
#include "commands/service_call.h"
#include "support/json.h"
#include "terminal/service_text.h"

namespace qc {

namespace {

// The reply is read as a map of texts: the key is matched exactly, and anything but a
// string value leaves the namespace empty.
std::string namespaceOf(const std::string& body) {
  auto doc = json::ParseObject(body);
  if (!doc) return {};
  auto it = doc->find("namespace");
  return it != doc->end() && it->is_string() ? it->get<std::string>() : std::string();
}

Result<std::string> getPath(const Args&) { return {kNamespacesPath, std::nullopt}; }
Result<std::string> setPath(const Args& args) { return ResourcePath(kNamespacesPath, args.at(2)); }

void showNamespace(CommandContext& ctx, const HttpResponse& reply) { ctx.ui.Say(ServiceText(namespaceOf(reply.body))); }

using Count = SubCommand::Count;

}  // namespace

extern const CommandEntry kNamespaceCommand = {
    .word = "namespace",
    .description = "Manage your Qel Containers private registry",
    .usage = "halcyra qc namespace set|get [NAMESPACE]",
    .help = {.entry = "namespace", .text = "Manage your Qel Containers private registry.", .position = 90},
    .needs = {.serviceLibraries = true},
    .subcommands =
        {
            {.word = "set",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc namespace set NAMESPACE",
             .request = {{"PUT", setPath, 201}},
             .showReply = showNamespace},
            {.word = "get", .count = Count::Any, .request = {{"GET", getPath, 200}}, .showReply = showNamespace},
        },
};

}  // namespace qc
