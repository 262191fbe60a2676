// Public IP addresses: list, request, release, bind and unbind.
#include <string>
#include <vector>

#include "commands/service_call.h"
#include "support/json.h"
#include "support/text_forms.h"
#include "support/url.h"
#include "terminal/ui.h"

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
  return "/containers/" + EncodePathSegment(container) + "/floating-ips/" + EncodePathSegment(address) + "/" +
         action;
}

constexpr const char* kBindRefused =
    "The attempt to bind IP address %s to container '%s' failed.\nTry again later. If the problem continues, go "
    "to Support.\n";
constexpr const char* kUnbindRefused =
    "The attempt to unbind IP address %s from container '%s' failed.\nTry again later. If the problem "
    "continues, go to Support.\n";

}  // namespace

void MultiCmd::IP_list(const std::string& tok, const std::string& space_id) {
  HttpResponse response = callService(*this, "GET", "/containers/floating-ips?all=true", tok, space_id, "200");
  std::vector<AddressRecord> records = decodeAddresses(response.body);
  auto table = StdUI().MakeTable({"IpAddress", "ContainerId"});
  for (const AddressRecord& record : records) table->Add({record.ipAddress, record.containerId});
  // The count line is followed by an empty line, then the table.
  StdUI().Say(textf("Number of allocated public IP addresses:  %d \n", {records.size()}));
  table->Print();
}

void MultiCmd::IP_request(const std::string& tok, const std::string& space_id) {
  HttpResponse response = callService(*this, "POST", "/containers/floating-ips/request", tok, space_id, "200");
  StdUI().Ok();
  StdUI().Say(textf("IP address %s was obtained.", {response.body}));
}

void MultiCmd::IP_release(const std::string& tok, const std::string& space_id, const Args& args) {
  const std::string& address = args.back();
  callService(*this, "POST", "/containers/floating-ips/" + EncodePathSegment(address) + "/release", tok, space_id,
              "204");
  StdUI().Ok();
  StdUI().Say(textf("IP address %s was released.", {address}));
}

void MultiCmd::IP_bind(const std::string& tok, const std::string& space_id, const Args& args) {
  const std::string& address = args.at(1);
  const std::string& container = args.at(2);
  callService(*this, "POST", bindingPath(container, address, "bind"), tok, space_id, "204",
              Refusal{{"400", "404"}, textf(kBindRefused, {address, container})});
  StdUI().Ok();
  StdUI().Say("The IP address was bound successfully.");
}

void MultiCmd::IP_unbind(const std::string& tok, const std::string& space_id, const Args& args) {
  const std::string& address = args.at(1);
  const std::string& container = args.at(2);
  callService(*this, "POST", bindingPath(container, address, "unbind"), tok, space_id, "204",
              Refusal{{"400", "404"}, textf(kUnbindRefused, {address, container})});
  StdUI().Ok();
  StdUI().Say("The IP address was unbound successfully.");
}

}  // namespace qc
