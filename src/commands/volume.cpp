// Persistent volumes: list, inspect, create and remove.
#include <string>

#include "commands/service_call.h"
#include "support/json.h"
#include "support/text_forms.h"
#include "support/url.h"
#include "terminal/ui.h"

namespace qc {

// Prints one volume name a line; a body that is not a JSON array prints nothing, a record
// without "volName" an empty line.
void MultiCmd::Volume_list(const std::string& tok, const std::string& space_id) {
  HttpResponse response = callService(*this, "GET", "/volumes/json", tok, space_id, "200");
  auto doc = json::Parse(response.body);
  if (!doc || !doc->is_array()) return;
  for (const auto& record : *doc) StdUI().Say(json::GetString(record, "volName"));
}

void MultiCmd::Volume_inspect(const std::string& tok, const std::string& space_id, const Args& args) {
  HttpResponse response =
      callService(*this, "GET", "/volumes/" + EncodePathSegment(args.back()) + "/json", tok, space_id, "200");
  StdUI().Say(response.body);
}

void MultiCmd::Volume_create(const std::string& tok, const std::string& space_id, const Args& args) {
  const std::string& name = args.back();
  callService(*this, "POST", "/volumes/create?name=" + EncodeQueryValue(name), tok, space_id, "201");
  StdUI().Ok();
  StdUI().Say(textf("Volume '%s' was created.", {name}));
}

void MultiCmd::Volume_remove(const std::string& tok, const std::string& space_id, const Args& args) {
  const std::string& name = args.back();
  callService(*this, "DELETE", "/volumes/" + EncodePathSegment(name), tok, space_id, "204");
  StdUI().Ok();
  StdUI().Say(textf("Volume '%s' was removed.", {name}));
}

}  // namespace qc
