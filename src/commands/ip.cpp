// ip list, request, release, bind and unbind: public IP addresses of single containers.
#include <string>
#include <vector>

#include "commands/api_paths.h"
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

Result<std::string> listPath(const Args&) { return {AddressListPath(), std::nullopt}; }
Result<std::string> requestPath(const Args&) { return {std::string(kAddressesPath) + "/request", std::nullopt}; }
Result<std::string> releasePath(const Args& args) { return ResourcePath(kAddressesPath, args.at(2), "/release"); }

// bind and unbind: IP_ADDRESS CONTAINER_INSTANCE_ID. The container's name is checked first,
// then the address.
Result<std::string> bindingPath(const Args& args) {
  Result<std::string> container = ResourcePath("/containers", args.at(3));
  if (container.error) return container;
  return ResourcePath(container.value + "/floating-ips", args.at(2), "/" + args.at(1));
}

Refusal bindRefusal(const Args& args) {
  return {{400, 404},
          Textf("The attempt to bind IP address %s to container '%s' failed.\nTry again later. If the problem "
                "continues, go to Support.\n",
                {args.at(2), args.at(3)})};
}

Refusal unbindRefusal(const Args& args) {
  return {{400, 404},
          Textf("The attempt to unbind IP address %s from container '%s' failed.\nTry again later. If the problem "
                "continues, go to Support.\n",
                {args.at(2), args.at(3)})};
}

void showAddresses(CommandContext& ctx, const HttpResponse& reply) {
  auto table = ctx.ui.MakeTable({"IpAddress", "ContainerId"});
  const size_t count = addAddressRows(*table, reply.body);
  // The count line is followed by an empty line, then the table.
  ctx.ui.Say(Textf("Number of allocated public IP addresses:  %d \n", {count}));
  table->Print();
}

void showObtained(CommandContext& ctx, const HttpResponse& reply) {
  ctx.ui.Ok();
  ctx.ui.Say(Textf("IP address %s was obtained.", {ServiceText(reply.body)}));
}

void showReleased(CommandContext& ctx, const HttpResponse&) {
  ctx.ui.Ok();
  ctx.ui.Say(Textf("IP address %s was released.", {ctx.args.at(2)}));
}

void showBound(CommandContext& ctx, const HttpResponse&) {
  ctx.ui.Ok();
  ctx.ui.Say("The IP address was bound successfully.");
}

void showUnbound(CommandContext& ctx, const HttpResponse&) {
  ctx.ui.Ok();
  ctx.ui.Say("The IP address was unbound successfully.");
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
            {.word = "list", .count = Count::Any, .request = {{"GET", listPath, 200}}, .showReply = showAddresses},
            {.word = "request",
             .count = Count::Any,
             .request = {{"POST", requestPath, 200}},
             .showReply = showObtained},
            {.word = "release",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc ip release IP_ADDRESS",
             .request = {{"POST", releasePath, 204}},
             .showReply = showReleased},
            {.word = "bind",
             .count = Count::Exactly,
             .words = 4,
             .usage = "halcyra qc ip bind IP_ADDRESS CONTAINER_INSTANCE_ID",
             .request = {{"POST", bindingPath, 204, bindRefusal}},
             .showReply = showBound},
            {.word = "unbind",
             .count = Count::Exactly,
             .words = 4,
             .usage = "halcyra qc ip unbind IP_ADDRESS CONTAINER_INSTANCE_ID",
             .request = {{"POST", bindingPath, 204, unbindRefusal}},
             .showReply = showUnbound},
        },
};

}  // namespace qc
