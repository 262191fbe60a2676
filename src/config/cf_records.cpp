/*
 * Converts the records of the configuration files to and from JSON. Encoding builds an object
 * field by field, with nested records encoded by their own overloads. Decoding goes through the
 * ReadMember overloads, which leave the target alone when a member is absent, null or of the wrong
 * type, so a damaged member costs only its own field. The decoders ignore the returned flag and
 * carry on with the next member.
 */
#include "config/cf_records.h"

#include <limits>

namespace qc {

bool EqualFold(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so texts of different length can never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Plain range arithmetic does not depend on the locale and, unlike tolower, is defined for
    // negative char values. 'C' gives 'C' - 'A' + 'a', which is 'c'.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// True means only that no member of another type was found; it does not tell the caller that `out`
// was set.
bool ReadMember(const json::SortedJson& j, std::string_view key, std::string& out) {
  const json::SortedJson* m = json::Member(j, key);
  if (!m || m->is_null()) return true;
  if (!m->is_string()) return false;
  out = m->get<std::string>();
  return true;
}

bool ReadMember(const json::SortedJson& j, std::string_view key, int64_t& out) {
  const json::SortedJson* m = json::Member(j, key);
  if (!m || m->is_null()) return true;
  // The parser stores non-negative integers as unsigned, so an ordinary 3 takes this branch and
  // negative numbers take the one below.
  if (m->is_number_unsigned()) {
    // A value above 9223372036854775807 would turn negative in the cast, so it is refused and
    // `out` stays as it was.
    if (m->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(m->get<uint64_t>());
    return true;
  }
  if (!m->is_number_integer()) return false;
  out = m->get<int64_t>();
  return true;
}

bool ReadMember(const json::SortedJson& j, std::string_view key, uint64_t& out) {
  const json::SortedJson* m = json::Member(j, key);
  if (!m || m->is_null()) return true;
  // A parsed negative number has the signed type and is refused; converted, -1 would become
  // 18446744073709551615.
  if (!m->is_number_unsigned()) return false;
  out = m->get<uint64_t>();
  return true;
}

bool ReadMember(const json::SortedJson& j, std::string_view key, bool& out) {
  const json::SortedJson* m = json::Member(j, key);
  if (!m || m->is_null()) return true;
  if (!m->is_boolean()) return false;
  out = m->get<bool>();
  return true;
}

json::Json ToJson(const QuotaFields& q) {
  json::Json j = json::Json::object();
  if (!q.Guid.empty()) j["guid"] = q.Guid;
  j["name"] = q.Name;
  j["memory_limit"] = q.MemoryLimit;
  j["instance_memory_limit"] = q.InstanceMemoryLimit;
  j["total_routes"] = q.RoutesLimit;
  j["total_services"] = q.ServicesLimit;
  j["non_basic_services_allowed"] = q.NonBasicServicesAllowed;
  return j;
}

json::Json ToJson(const OrganizationFields& o) {
  json::Json j = json::Json::object();
  j["Guid"] = o.Guid;
  j["Name"] = o.Name;
  j["QuotaDefinition"] = ToJson(o.QuotaDefinition);
  return j;
}

json::Json ToJson(const SpaceFields& s) {
  json::Json j = json::Json::object();
  j["Guid"] = s.Guid;
  j["Name"] = s.Name;
  return j;
}

json::Json ToJson(const PluginRepo& r) {
  json::Json j = json::Json::object();
  j["Name"] = r.Name;
  j["Url"] = r.Url;
  return j;
}

json::Json ToJson(const std::vector<PluginRepo>& repos) {
  // Null reads back as an empty list on a new record, since the list decoder skips whatever is not
  // an array.
  if (repos.empty()) return nullptr;
  json::Json list = json::Json::array();
  for (const PluginRepo& r : repos) list.push_back(ToJson(r));
  return list;
}

void FromJson(const json::SortedJson& j, QuotaFields& q) {
  ReadMember(j, "guid", q.Guid);
  ReadMember(j, "name", q.Name);
  ReadMember(j, "memory_limit", q.MemoryLimit);
  ReadMember(j, "instance_memory_limit", q.InstanceMemoryLimit);
  ReadMember(j, "total_routes", q.RoutesLimit);
  ReadMember(j, "total_services", q.ServicesLimit);
  ReadMember(j, "non_basic_services_allowed", q.NonBasicServicesAllowed);
}

void FromJson(const json::SortedJson& j, OrganizationFields& o) {
  ReadMember(j, "Guid", o.Guid);
  ReadMember(j, "Name", o.Name);
  // A quota that is null or not an object is skipped, leaving the quota fields as they were.
  if (const json::SortedJson* q = json::Member(j, "QuotaDefinition"); q && q->is_object()) {
    FromJson(*q, o.QuotaDefinition);
  }
}

void FromJson(const json::SortedJson& j, SpaceFields& s) {
  ReadMember(j, "Guid", s.Guid);
  ReadMember(j, "Name", s.Name);
}

void FromJson(const json::SortedJson& j, PluginRepo& r) {
  ReadMember(j, "Name", r.Name);
  ReadMember(j, "Url", r.Url);
}

void FromJson(const json::SortedJson& j, std::vector<PluginRepo>& repos) {
  if (!j.is_array()) return;
  // Cleared only after the type check: an array replaces the old list instead of adding to it,
  // while null or another type leaves it alone.
  repos.clear();
  for (const json::SortedJson& e : j) {
    // A new record for each element keeps values of one entry from leaking into the next. An
    // element that is not an object still adds an empty entry, so [5, {"Name": "x"}] gives two
    // entries, the first one blank.
    PluginRepo r;
    if (e.is_object()) FromJson(e, r);
    repos.push_back(std::move(r));
  }
}

}  // namespace qc
