// ip list, request, release, bind and unbind: public IP addresses of single containers.
#include <string>
#include <vector>

#include "commands/kept_rows.h"
#include "commands/service_call.h"
#include "support/json.h"
#include "support/memory_budget.h"
#include "support/text_forms.h"
#include "support/url.h"
#include "terminal/service_text.h"

namespace qc {

namespace {

// The table of the addresses, one row each: "IpAddress", then "Bindings"."ContainerId" (empty
// when unbound). A body that is not a JSON array gives no rows; an element of another shape
// gives an empty row. Returns the number of rows.
size_t addAddressRows(Table& table, const std::string& body) {
  MemoryBudget budget = MemoryBudget::ForReply(body.size());
  size_t count = 0;
  // A body that is not a list adds no row.
  static_cast<void>(json::ForEachElement(body, budget, [&](const json::SortedJson& element) {
    const json::SortedJson* bindings = json::Member(element, "Bindings");
    AddKeptRow(table, budget,
               {ServiceText(json::GetString(element, "IpAddress")),
                ServiceText(bindings ? json::GetString(*bindings, "ContainerId") : std::string())});
    ++count;
  }));
  return count;
}

constexpr const char* kAddressListPath = "/containers/floating-ips?all=true";
constexpr const char* kRequestPath = "/containers/floating-ips/request";

// Paths with names take each name as one path segment (NameSegment).
std::string releasePath(const std::string& addressSegment) {
  return "/containers/floating-ips/" + addressSegment + "/release";
}

std::string bindingPath(const std::string& containerSegment, const std::string& addressSegment,
                        const std::string& action) {
  return "/containers/" + containerSegment + "/floating-ips/" + addressSegment + "/" + action;
}

// The container's name is checked first, then the address.
std::string bindingPathOrFail(const std::string& container, const std::string& address, const std::string& action) {
  const std::string containerSegment = NameSegmentOrFail(container);
  return bindingPath(containerSegment, NameSegmentOrFail(address), action);
}

constexpr const char* kBindRefused =
    "The attempt to bind IP address %s to container '%s' failed.\nTry again later. If the problem continues, go "
    "to Support.\n";
constexpr const char* kUnbindRefused =
    "The attempt to unbind IP address %s from container '%s' failed.\nTry again later. If the problem "
    "continues, go to Support.\n";

void listAddresses(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "GET", kAddressListPath, 200);
  auto table = ctx.ui.MakeTable({"IpAddress", "ContainerId"});
  const size_t count = addAddressRows(*table, response.body);
  // The count line is followed by an empty line, then the table.
  ctx.ui.Say(Textf("Number of allocated public IP addresses:  %d \n", {count}));
  table->Print();
}

void request(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "POST", kRequestPath, 200);
  ctx.ui.Ok();
  ctx.ui.Say(Textf("IP address %s was obtained.", {ServiceText(response.body)}));
}

void release(CommandContext& ctx) {
  const std::string& address = ctx.args.back();
  CallService(ctx, "POST", releasePath(NameSegmentOrFail(address)), 204);
  ctx.ui.Ok();
  ctx.ui.Say(Textf("IP address %s was released.", {address}));
}

void bind(CommandContext& ctx) {
  const std::string& address = ctx.args.at(2);
  const std::string& container = ctx.args.at(3);
  CallService(ctx, "POST", bindingPathOrFail(container, address, "bind"), 204,
              Refusal{{400, 404}, Textf(kBindRefused, {address, container})});
  ctx.ui.Ok();
  ctx.ui.Say("The IP address was bound successfully.");
}

void unbind(CommandContext& ctx) {
  const std::string& address = ctx.args.at(2);
  const std::string& container = ctx.args.at(3);
  CallService(ctx, "POST", bindingPathOrFail(container, address, "unbind"), 204,
              Refusal{{400, 404}, Textf(kUnbindRefused, {address, container})});
  ctx.ui.Ok();
  ctx.ui.Say("The IP address was unbound successfully.");
}

// The one request of the sub-command that the command line names, as the handler sends it.
std::vector<ExpectedCall> ipCalls(const Args& args, const HostValues& host) {
  if (args.size() < 2) return {};
  const std::string& word = args[1];
  if (word == "list") return {{LoginCall(host, "GET", kAddressListPath)}};
  if (word == "request") return {{LoginCall(host, "POST", kRequestPath)}};
  // A name that cannot be a path segment is refused by the handler: nothing to open.
  if (word == "release" && args.size() == 3) {
    Result<std::string> address = NameSegment(args[2]);
    if (address.error) return {};
    return {{LoginCall(host, "POST", releasePath(address.value))}};
  }
  if ((word == "bind" || word == "unbind") && args.size() == 4) {
    Result<std::string> container = NameSegment(args[3]), address = NameSegment(args[2]);
    if (container.error || address.error) return {};
    return {{LoginCall(host, "POST", bindingPath(container.value, address.value, word))}};
  }
  return {};
}

using Count = SubCommand::Count;

}  // namespace

extern const CommandEntry kIpCommand = {
    .word = "ip",
    .description = "Manage public IP addresses to single container",
    .usage = "halcyra qc ip list|bind|unbind|request|release [IP_ADDRESS] [CONTAINER_INSTANCE_ID]",
    .help = {.entry = "ip", .text = "Manage public IP addresses for single container.", .position = 70},
    .needs = {.serviceLibraries = true},
    .subcommands =
        {
            {.word = "list", .count = Count::Any, .handler = listAddresses},
            {.word = "request", .count = Count::Any, .handler = request},
            {.word = "release",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc ip release IP_ADDRESS",
             .handler = release},
            {.word = "bind",
             .count = Count::Exactly,
             .words = 4,
             .usage = "halcyra qc ip bind IP_ADDRESS CONTAINER_INSTANCE_ID",
             .handler = bind},
            {.word = "unbind",
             .count = Count::Exactly,
             .words = 4,
             .usage = "halcyra qc ip unbind IP_ADDRESS CONTAINER_INSTANCE_ID",
             .handler = unbind},
        },
    .expectedCalls = ipCalls,
};

}  // namespace qc
