#include "commands/group_records.h"

namespace qc {
namespace {

using json::SortedJson;

// An integral JSON number as int64; anything else (fraction, text, out of range) gives 0.
int64_t intValue(const SortedJson& value) {
  SortedJson holder = SortedJson::object();
  holder["v"] = value;
  return json::GetInt(holder, "v");
}

GroupInfo groupFrom(const SortedJson& obj) {
  GroupInfo g;
  g.CreationTime = json::GetString(obj, "Creation_time");
  g.ID = json::GetString(obj, "Id");
  g.Name = json::GetString(obj, "Name");
  g.Port = json::GetInt(obj, "Port");
  g.Routes = json::GetString(obj, "Routes");
  g.Status = json::GetString(obj, "Status");
  g.UpdatedTime = json::GetString(obj, "Updated_time");
  return g;
}

InstanceInfo instanceFrom(const SortedJson& obj) {
  InstanceInfo in;
  in.Command = json::GetString(obj, "Command");
  in.Containerstate = json::GetString(obj, "ContainerState");
  in.Created = json::GetInt(obj, "Created");
  const SortedJson group = json::GetObject(obj, "Group");
  in.Group.ID = json::GetString(group, "Id");
  in.Group.Name = json::GetString(group, "Name");
  in.ID = json::GetString(obj, "Id");
  in.Image = json::GetString(obj, "Image");
  in.Imageid = json::GetString(obj, "ImageId");
  in.Memory = json::GetInt(obj, "Memory");
  in.Name = json::GetString(obj, "Name");
  in.Names = json::GetStringList(obj, "Names");
  const SortedJson net = json::GetObject(obj, "NetworkSettings");
  in.Networksettings.Ipaddress = json::GetString(net, "IpAddress");
  in.Networksettings.Publicipaddress = json::GetString(net, "PublicIpAddress");
  for (const SortedJson& port : json::GetArray(obj, "Ports")) in.Ports.push_back(intValue(port));
  in.Sizerootfs = json::GetInt(obj, "SizeRootFs");
  in.Sizerw = json::GetInt(obj, "SizeRw");
  in.Status = json::GetString(obj, "Status");
  in.Vcpu = json::GetInt(obj, "VCPU");
  return in;
}

}  // namespace

std::vector<GroupInfo> DecodeGroupList(std::string_view body) {
  std::vector<GroupInfo> groups;
  auto doc = json::Parse(body);
  if (!doc || !doc->is_array()) return groups;
  for (const SortedJson& item : *doc) groups.push_back(groupFrom(item));
  return groups;
}

Result<std::vector<InstanceInfo>> DecodeInstances(std::string_view body) {
  Result<std::vector<InstanceInfo>> result;
  std::string error;
  auto doc = json::Parse(body, &error);
  if (!doc) {
    result.error = Error(error, "invalid_json");
    return result;
  }
  if (doc->is_null()) return result;
  if (!doc->is_array()) {
    result.error = Error("json: cannot decode " + std::string(doc->type_name()) + " into a list of instances",
                         "invalid_json");
    return result;
  }
  for (const SortedJson& item : *doc) {
    if (!item.is_object() && !item.is_null()) {
      result.error = Error("json: cannot decode " + std::string(item.type_name()) + " into an instance",
                           "invalid_json");
      return result;
    }
    result.value.push_back(instanceFrom(item));
  }
  return result;
}

Result<CreateInfo> DecodeCreateInfo(std::string_view body) {
  Result<CreateInfo> result;
  std::string error;
  auto doc = json::Parse(body, &error);
  if (!doc) {
    result.error = Error(error, "invalid_json");
    return result;
  }
  if (doc->is_null()) return result;
  if (!doc->is_object()) {
    result.error = Error("json: cannot decode " + std::string(doc->type_name()) + " into the create reply",
                         "invalid_json");
    return result;
  }
  result.value.ID = json::GetString(*doc, "Id");
  for (const SortedJson& w : json::GetArray(*doc, "Warnings")) result.value.Warnings.push_back(w);
  return result;
}

std::string WarningText(const json::SortedJson& warning) {
  return warning.is_string() ? warning.get<std::string>() : json::Compact(warning);
}

}  // namespace qc
