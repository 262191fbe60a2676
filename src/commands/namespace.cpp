// namespace get and set: the private registry's namespace. Both print the namespace the service
// answers with.
#include <string>
#include <vector>

#include "commands/service_call.h"
#include "support/json.h"
#include "support/url.h"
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

constexpr const char* kGetPath = "/registry/namespaces";
// `segment`: the name as one path segment (NameSegment).
std::string setPath(const std::string& segment) { return "/registry/namespaces/" + segment; }

void get(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "GET", kGetPath, 200);
  ctx.ui.Say(ServiceText(namespaceOf(response.body)));
}

void set(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "PUT", setPath(NameSegmentOrFail(ctx.args.at(2))), 201);
  ctx.ui.Say(ServiceText(namespaceOf(response.body)));
}

// The one request of the sub-command that the command line names, as the handler sends it.
std::vector<ExpectedCall> namespaceCalls(const Args& args, const HostValues& host) {
  if (args.size() >= 2 && args[1] == "get") return {{LoginCall(host, "GET", kGetPath)}};
  if (args.size() == 3 && args[1] == "set") {
    // A name that cannot be a path segment is refused by the handler: nothing to open.
    Result<std::string> segment = NameSegment(args[2]);
    if (segment.error) return {};
    return {{LoginCall(host, "PUT", setPath(segment.value))}};
  }
  return {};
}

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
             .handler = set},
            {.word = "get", .count = Count::Any, .handler = get},
        },
    .expectedCalls = namespaceCalls,
};

}  // namespace qc
