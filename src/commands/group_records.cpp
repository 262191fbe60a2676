#include "commands/group_records.h"

#include <optional>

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

// Where an instance's field is read: a member of the record, or of one of its two objects.
enum class Holder { kRecord, kGroup, kNetwork };

// Every text field of an instance with where it is read. The decoder and the memory cost both
// go through this one list, so a new text field cannot be decoded and left out of the cost.
// `Record` is InstanceInfo or const InstanceInfo.
template <class Record, class Visit>
void forEachText(Record& in, Visit&& visit) {
  visit(in.Command, Holder::kRecord, "Command");
  visit(in.Containerstate, Holder::kRecord, "ContainerState");
  visit(in.Group.ID, Holder::kGroup, "Id");
  visit(in.Group.Name, Holder::kGroup, "Name");
  visit(in.ID, Holder::kRecord, "Id");
  visit(in.Image, Holder::kRecord, "Image");
  visit(in.Imageid, Holder::kRecord, "ImageId");
  visit(in.Name, Holder::kRecord, "Name");
  visit(in.Networksettings.Ipaddress, Holder::kNetwork, "IpAddress");
  visit(in.Networksettings.Publicipaddress, Holder::kNetwork, "PublicIpAddress");
  visit(in.Status, Holder::kRecord, "Status");
}

InstanceInfo instanceFrom(const SortedJson& obj) {
  InstanceInfo in;
  const SortedJson group = json::GetObject(obj, "Group");
  const SortedJson net = json::GetObject(obj, "NetworkSettings");
  forEachText(in, [&](std::string& text, Holder holder, const char* key) {
    text = json::GetString(holder == Holder::kGroup ? group : holder == Holder::kNetwork ? net : obj, key);
  });
  in.Created = json::GetInt(obj, "Created");
  in.Memory = json::GetInt(obj, "Memory");
  in.Names = json::GetStringList(obj, "Names");
  for (const SortedJson& port : json::GetArray(obj, "Ports")) in.Ports.push_back(intValue(port));
  in.Sizerootfs = json::GetInt(obj, "SizeRootFs");
  in.Sizerw = json::GetInt(obj, "SizeRw");
  in.Vcpu = json::GetInt(obj, "VCPU");
  return in;
}

// What a kept record takes: its place in a list that grows by doubling, and its texts' own
// buffers and lists.
size_t instanceCost(const InstanceInfo& in) {
  size_t cost = 2 * sizeof(InstanceInfo);
  forEachText(in, [&](const std::string& text, Holder, const char*) { cost += TextCost(text) - sizeof(std::string); });
  if (!in.Names.empty()) cost += TextsCost(in.Names);
  if (!in.Ports.empty()) cost += in.Ports.size() * sizeof(int64_t) + 16;
  return cost;
}

}  // namespace

void ForEachGroup(std::string_view body, MemoryBudget& budget, const std::function<void(const GroupInfo&)>& onGroup) {
  // A body that is not a list gives no records: the group list reports no decoding problem.
  static_cast<void>(json::ForEachElement(body, budget, [&](const SortedJson& item) { onGroup(groupFrom(item)); }));
}

MaybeError ForEachInstance(std::string_view body, MemoryBudget& budget,
                           const std::function<void(const InstanceInfo&)>& onInstance) {
  std::optional<std::string> wrongElement;
  // One pass: the records of a reply found faulty further on are handed over already, and the
  // caller shows none of them when an error comes back.
  json::ElementsRead read = json::ForEachElementUnchecked(body, budget, [&](const SortedJson& item) {
    if (wrongElement) return;
    if (!item.is_object() && !item.is_null()) {
      wrongElement = item.type_name();
      return;
    }
    onInstance(instanceFrom(item));
  });
  if (!read.ok) return Error(read.error, ErrorKind::kInvalidJson);
  if (!read.list && read.type != "null") {
    return Error("json: cannot decode " + read.type + " into a list of instances", ErrorKind::kInvalidJson);
  }
  if (wrongElement) return Error("json: cannot decode " + *wrongElement + " into an instance", ErrorKind::kInvalidJson);
  return std::nullopt;
}

Result<std::vector<InstanceInfo>> DecodeInstances(std::string_view body, MemoryBudget& budget) {
  Result<std::vector<InstanceInfo>> result;
  result.error = ForEachInstance(body, budget, [&](const InstanceInfo& in) {
    result.value.push_back(in);
    budget.Spend(instanceCost(result.value.back()));
  });
  if (result.error) result.value.clear();
  return result;
}

Result<std::vector<InstanceInfo>> DecodeInstances(std::string_view body) {
  MemoryBudget budget = MemoryBudget::ForReply(body.size());
  return DecodeInstances(body, budget);
}

Result<CreateInfo> DecodeCreateInfo(std::string_view body) {
  Result<CreateInfo> result;
  std::string error;
  auto doc = json::Parse(body, &error);
  if (!doc) {
    result.error = Error(error, ErrorKind::kInvalidJson);
    return result;
  }
  if (doc->is_null()) return result;
  if (!doc->is_object()) {
    result.error = Error("json: cannot decode " + std::string(doc->type_name()) + " into the create reply",
                         ErrorKind::kInvalidJson);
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
