// group list, inspect, instances and rm: body-less requests through the shared service frame.
#include <string>
#include <vector>

#include "commands/group_json_call.h"
#include "commands/group_records.h"
#include "commands/service_call.h"
#include "core/multi_cmd.h"
#include "core/utils.h"
#include "support/local_time.h"
#include "support/options.h"
#include "support/url.h"
#include "terminal/ui.h"

namespace qc {
namespace {

// Puts the comma before each port but the first, so {80, 443} gives "80,443" and no ports give an
// empty text.
std::string joinPorts(const std::vector<int64_t>& ports) {
  std::string out;
  for (size_t i = 0; i < ports.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(ports[i]);
  }
  return out;
}

// The group name of inspect and instances: the word after the subcommand.
const std::string& nameArgument(const Args& args) {
  // failMissingGroupName does not return, so args[1] exists below. The result refers into args and
  // is valid as long as the caller's list is.
  if (args.size() < 2 || args[1].empty()) failMissingGroupName();
  return args[1];
}

}  // namespace

void MultiCmd::Group_list(const std::string& tok, const std::string& space_id) {
  HttpResponse response = callService(*this, "GET", "/containers/groups", tok, space_id, "200");
  auto table = StdUI().MakeTable({"Group Id", "Name", "Status", "Created", "Updated", "Port"});
  for (const GroupInfo& g : decodeGroupList(response.body)) {
    table->Add({g.ID, g.Name, g.Status, g.CreationTime, g.UpdatedTime, std::to_string(g.Port)});
  }
  table->Print();
}

void MultiCmd::Group_inspect(const std::string& tok, const std::string& space_id, const Args& args) {
  const std::string path = "/containers/groups/" + EncodePathSegment(nameArgument(args));
  HttpResponse response = callService(*this, "GET", path, tok, space_id, "200");
  // The body is shown as received, without decoding it into a record.
  StdUI().Say(response.body);
}

void MultiCmd::Group_instances(const std::string& tok, const std::string& space_id, const Args& args) {
  // Encoded as a query value, unlike the path segment used by inspect, because the name follows
  // "group=".
  const std::string path = "/containers/json?group=" + EncodeQueryValue(nameArgument(args));
  HttpResponse response = callService(*this, "GET", path, tok, space_id, "200");
  Result<std::vector<InstanceInfo>> instances = decodeInstances(response.body);
  // Tested before the table is made, so a reply that cannot be decoded does not show up as an
  // empty list.
  check(instances.error);
  auto table =
      StdUI().MakeTable({"Container Id", "Name", "Group", "Image", "Created", "State", "Private IP", "Port"});
  for (const InstanceInfo& in : instances.value) {
    // Cells must keep the order of the headings above; nothing else ties the two lists together.
    table->Add({in.ID, in.Name, in.Group.Name, in.Image, FormatLocalTime(in.Created), in.Containerstate,
                in.Networksettings.Ipaddress, joinPorts(in.Ports)});
  }
  table->Print();
}

void MultiCmd::Group_remove(const std::string& tok, const std::string& space_id, const Args& args) {
  bool force = false;
  OptionSet set("plugin_command");
  set.Bool(&force, "f", false, "force delete");
  // Drops the sub-command word in args[0]; an empty list is passed on as it is. What Parse returns
  // are the words left after the options.
  const std::vector<std::string> words = set.Parse(Args(args.begin() + (args.empty() ? 0 : 1), args.end()));
  if (words.empty() || words.front().empty()) failMissingGroupName();

  std::string path = "/containers/groups/" + EncodePathSegment(words.front());
  // Appended after the name was encoded, so this "?" starts the query while one inside the name
  // does not.
  if (force) path += "?force=true";
  debugLog(debugValue, "Url", {serviceUrl(path)});
  // The success lines follow the call, so they are not reached when it ends in a failure.
  callService(*this, "DELETE", path, tok, space_id, "204");
  StdUI().Ok();
  StdUI().Say("Group removal was requested.");
}

}  // namespace qc
