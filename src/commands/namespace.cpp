// The registry namespace: get and set. Both print the namespace the service answers with.
#include <string>

#include "commands/service_call.h"
#include "support/json.h"
#include "support/url.h"
#include "terminal/ui.h"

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

}  // namespace

void MultiCmd::Get_namespace(const std::string& tok, const std::string& space_id) {
  HttpResponse response = callService(*this, "GET", "/registry/namespaces", tok, space_id, "200");
  StdUI().Say(namespaceOf(response.body));
}

void MultiCmd::Set_namespace(const std::string& tok, const std::string& space_id, const Args& args) {
  HttpResponse response =
      callService(*this, "PUT", "/registry/namespaces/" + EncodePathSegment(args.at(1)), tok, space_id, "201");
  StdUI().Say(namespaceOf(response.body));
}

}  // namespace qc
