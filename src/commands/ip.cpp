// ip list, request, release, bind and unbind: public IP addresses of single containers.
#include <string>
#include <vector>

#include "commands/service_call.h"
#include "support/json.h"
#include "support/text_forms.h"
#include "support/url.h"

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

constexpr const char* kListPath = "/containers/floating-ips?all=true";
constexpr const char* kRequestPath = "/containers/floating-ips/request";

std::string releasePath(const std::string& address) {
  return "/containers/floating-ips/" + EncodePathSegment(address) + "/release";
}

std::string bindingPath(const std::string& container, const std::string& address, const std::string& action) {
  return "/containers/" + EncodePathSegment(container) + "/floating-ips/" + EncodePathSegment(address) + "/" +
         action;
}

constexpr const char* kBindRefused =
    "The attempt to bind IP address %s to container '%s' failed.\nTry again later. If the problem continues, go "
    "to Support.\n";
constexpr const char* kUnbindRefused =
    "The attempt to unbind IP address %s from container '%s' failed.\nTry again later. If the problem "
    "continues, go to Support.\n";

void list(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "GET", kListPath, 200);
  std::vector<AddressRecord> records = decodeAddresses(response.body);
  auto table = ctx.ui.MakeTable({"IpAddress", "ContainerId"});
  for (const AddressRecord& record : records) table->Add({record.ipAddress, record.containerId});
  // The count line is followed by an empty line, then the table.
  ctx.ui.Say(Textf("Number of allocated public IP addresses:  %d \n", {records.size()}));
  table->Print();
}

void request(CommandContext& ctx) {
  HttpResponse response = CallService(ctx, "POST", kRequestPath, 200);
  ctx.ui.Ok();
  ctx.ui.Say(Textf("IP address %s was obtained.", {response.body}));
}

void release(CommandContext& ctx) {
  const std::string& address = ctx.args.back();
  CallService(ctx, "POST", releasePath(address), 204);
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

// The one request of the sub-command that the command line names, as the handler sends it.
std::vector<ExpectedCall> expectedCalls(const Args& args, const HostValues& host) {
  if (args.size() < 2) return {};
  const std::string& word = args[1];
  if (word == "list") return {{LoginCall(host, "GET", kListPath)}};
  if (word == "request") return {{LoginCall(host, "POST", kRequestPath)}};
  if (word == "release" && args.size() == 3) return {{LoginCall(host, "POST", releasePath(args[2]))}};
  if ((word == "bind" || word == "unbind") && args.size() == 4)
    return {{LoginCall(host, "POST", bindingPath(args[3], args[2], word))}};
  return {};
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
    nullptr,
    expectedCalls,
};

}  // namespace qc
