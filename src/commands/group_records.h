// The records of the group replies and their lenient decoding: a member matches its field by
// key exactly or ignoring case, and a missing member or one of another type leaves the field
// empty (or 0).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"
#include "support/json.h"
#include "support/memory_budget.h"

namespace qc {

// One element of the group list reply.
struct GroupInfo {
  std::string CreationTime;  // "Creation_time"
  std::string ID;            // "Id"
  std::string Name;          // "Name"
  int64_t Port = 0;          // "Port"
  std::string Routes;        // "Routes"
  std::string Status;        // "Status"
  std::string UpdatedTime;   // "Updated_time"
};

// One element of the group instances reply. Its text fields are decoded and counted in the
// memory budget from one list (forEachText in group_records.cpp): a new one is added there.
struct InstanceInfo {
  struct GroupRef {
    std::string ID, Name;  // "Id", "Name"
  };
  struct Network {
    std::string Ipaddress, Publicipaddress;  // "IpAddress", "PublicIpAddress"
  };
  std::string Command;             // "Command"
  std::string Containerstate;      // "ContainerState"
  int64_t Created = 0;             // "Created", seconds since the epoch
  GroupRef Group;                  // "Group"
  std::string ID;                  // "Id"
  std::string Image;               // "Image"
  std::string Imageid;             // "ImageId"
  int64_t Memory = 0;              // "Memory"
  std::string Name;                // "Name"
  std::vector<std::string> Names;  // "Names"
  Network Networksettings;         // "NetworkSettings"
  std::vector<int64_t> Ports;      // "Ports"
  int64_t Sizerootfs = 0;          // "SizeRootFs"
  int64_t Sizerw = 0;              // "SizeRw"
  std::string Status;              // "Status"
  int64_t Vcpu = 0;                // "VCPU"
};

// The reply of a successful create.
struct CreateInfo {
  std::string ID;                          // "Id"
  std::vector<json::SortedJson> Warnings;  // "Warnings", any JSON values
};

// The group list never reports a decoding problem: a body that is not a JSON array gives no
// records, and an element that is not an object gives an empty record. Each record is handed
// to `onGroup` as it is read, the reply's element let go of before the next (json::ForEachElement,
// spending from `budget`).
void ForEachGroup(std::string_view body, MemoryBudget& budget, const std::function<void(const GroupInfo&)>& onGroup);

// The instances reply must be a JSON array (or null) of objects (or nulls); anything else is
// an error carrying the decoder's message. Each record is handed to `onInstance` as it is read,
// let go of before the next, in one pass: when an error comes back, records before the fault
// were handed over, and the caller must show none of them (none after it are handed over).
MaybeError ForEachInstance(std::string_view body, MemoryBudget& budget,
                           const std::function<void(const InstanceInfo&)>& onInstance);

// The same records kept in a list. The records kept are spent from `budget`; without
// one, from the budget of a reply of the body's size.
Result<std::vector<InstanceInfo>> DecodeInstances(std::string_view body, MemoryBudget& budget);
Result<std::vector<InstanceInfo>> DecodeInstances(std::string_view body);

// The create reply must be a JSON object (or null).
Result<CreateInfo> DecodeCreateInfo(std::string_view body);

// The text of one warning inside the bracketed warning line: a string as it is, any other
// value as compact JSON.
std::string WarningText(const json::SortedJson& warning);

}  // namespace qc
