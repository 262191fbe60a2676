// ip list, request, release, bind and unbind: public IP addresses of single containers.
#include <string>
#include <vector>

#include "commands/service_call.h"
#include "support/json.h"
#include "support/text_forms.h"
#include "terminal/service_text.h"

namespace qc {

namespace {

struct AddressRecord {
  std::string containerId;  // "Bindings"."ContainerId"; empty when unbound
  std::string ipAddress;    // "IpAddress"
};

// A body that is not a JSON array gives no records; an element of another shape gives an
// empty record.
std::vector<AddressRecord> decodeAddresses(const std::string& body) {
  std::vector<AddressRecord> records;
  auto doc = json::Parse(body);
  if (!doc || !doc->is_array()) return records;
  for (const auto& element : *doc) {
    records.push_back({json::GetString(json::GetObject(element, "Bindings"), "ContainerId"),
                       json::GetString(element, "IpAddress")});
  }
  return records;
}

std::string bindingPath(const std::string& container, const std::string& address, const std::string& action) {
  return "/containers/" + NameSegmentOrFail(container) + "/floating-ips/" + NameSegmentOrFail(address) + "/" +
         action;
}

constexpr const char* kBindRefused =
    "The attempt to bind IP address %s to container '%s' failed.\nTry again later. If the problem continues, go "
    "to Support.\n";
constexpr const char* kUnbindRefused =
    "The attempt to unbind IP address %s from container '%s' failed.\nTry again later. If the problem "
    "continues, go to Support.\n";

void list(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "GET", "/containers/floating-ips?all=true", 200);
  std::vector<AddressRecord> records = decodeAddresses(response.body);
  auto table = ctx.ui.MakeTable({"IpAddress", "ContainerId"});
  for (const AddressRecord& record : records) table->Add({ServiceText(record.ipAddress), ServiceText(record.containerId)});
  // The count line is followed by an empty line, then the table.
  ctx.ui.Say(Textf("Number of allocated public IP addresses:  %d \n", {records.size()}));
  table->Print();
}

void request(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "POST", "/containers/floating-ips/request", 200);
  ctx.ui.Ok();
  ctx.ui.Say(Textf("IP address %s was obtained.", {ServiceText(response.body)}));
}

void release(CommandContext& ctx) {
  const std::string& address = ctx.args.back();
  CallService(ctx, "POST", "/containers/floating-ips/" + NameSegmentOrFail(address) + "/release", 204);
  ctx.ui.Ok();
  ctx.ui.Say(Textf("IP address %s was released.", {address}));
}

void bind(CommandContext& ctx) {
  const std::string& address = ctx.args.at(2);
  const std::string& container = ctx.args.at(3);
  CallService(ctx, "POST", bindingPath(container, address, "bind"), 204,
              Refusal{{400, 404}, Textf(kBindRefused, {address, container})});
  ctx.ui.Ok();
  ctx.ui.Say("The IP address was bound successfully.");
}

void unbind(CommandContext& ctx) {
  const std::string& address = ctx.args.at(2);
  const std::string& container = ctx.args.at(3);
  CallService(ctx, "POST", bindingPath(container, address, "unbind"), 204,
              Refusal{{400, 404}, Textf(kUnbindRefused, {address, container})});
  ctx.ui.Ok();
  ctx.ui.Say("The IP address was unbound successfully.");
}

using Count = SubCommand::Count;

}  // namespace

extern const CommandEntry kIpCommand = {
    "ip",
    "Manage public IP addresses to single container",
    "halcyra qc ip list|bind|unbind|request|release [IP_ADDRESS] [CONTAINER_INSTANCE_ID]",
    {"ip", "Manage public IP addresses for single container.", 70},
    {.serviceLibraries = true},
    1,
    {
        {"list", Count::Any, 0, "", list},
        {"request", Count::Any, 0, "", request},
        {"release", Count::Exactly, 3, "halcyra qc ip release IP_ADDRESS", release},
        {"bind", Count::Exactly, 4, "halcyra qc ip bind IP_ADDRESS CONTAINER_INSTANCE_ID", bind},
        {"unbind", Count::Exactly, 4, "halcyra qc ip unbind IP_ADDRESS CONTAINER_INSTANCE_ID", unbind},
    },
};

}  // namespace qc
