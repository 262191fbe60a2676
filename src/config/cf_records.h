// Records of the Cloud Foundry CLI configuration file, with their JSON forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace qc {

struct QuotaFields {
  std::string Guid;                      // "guid", left out of the JSON when empty
  std::string Name;                      // "name"
  int64_t MemoryLimit = 0;               // "memory_limit"
  int64_t InstanceMemoryLimit = 0;       // "instance_memory_limit"
  int64_t RoutesLimit = 0;               // "total_routes"
  int64_t ServicesLimit = 0;             // "total_services"
  bool NonBasicServicesAllowed = false;  // "non_basic_services_allowed"
  bool operator==(const QuotaFields&) const = default;
};

struct OrganizationFields {
  std::string Guid;
  std::string Name;
  QuotaFields QuotaDefinition;
  bool operator==(const OrganizationFields&) const = default;
};

struct SpaceFields {
  std::string Guid;
  std::string Name;
  bool operator==(const SpaceFields&) const = default;
};

// A plug-in repository entry ("Name", "Url"), used by both configuration files.
struct PluginRepo {
  std::string Name;
  std::string Url;
  bool operator==(const PluginRepo&) const = default;
};

// ASCII letters compared without regard to case; other bytes exactly.
bool EqualFold(std::string_view a, std::string_view b);

// JSON forms, fields in declaration order. Decoding matches keys exactly, then ignoring case;
// it sets only the members that are present with the right type and keeps the other fields.
json::Json ToJson(const QuotaFields& q);
json::Json ToJson(const OrganizationFields& o);
json::Json ToJson(const SpaceFields& s);
json::Json ToJson(const PluginRepo& r);
// A list that is empty is written as null, as an unset list.
json::Json ToJson(const std::vector<PluginRepo>& repos);

void FromJson(const json::SortedJson& j, QuotaFields& q);
void FromJson(const json::SortedJson& j, OrganizationFields& o);
void FromJson(const json::SortedJson& j, SpaceFields& s);
void FromJson(const json::SortedJson& j, PluginRepo& r);
void FromJson(const json::SortedJson& j, std::vector<PluginRepo>& repos);

// Member readers used by the record decoders: set `out` only when `key` is present in the
// object `j` with the right type (null counts as absent). They return false when the member
// is present with another type.
bool ReadMember(const json::SortedJson& j, std::string_view key, std::string& out);
bool ReadMember(const json::SortedJson& j, std::string_view key, int64_t& out);
bool ReadMember(const json::SortedJson& j, std::string_view key, uint64_t& out);
bool ReadMember(const json::SortedJson& j, std::string_view key, bool& out);

}  // namespace qc
