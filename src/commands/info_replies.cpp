// Readers of the info command's replies.
#include "commands/info_replies.h"

#include "support/json.h"

namespace qc {

std::string QuotaText(int64_t num) { return num < 0 ? "Unlimited" : std::to_string(num); }

std::vector<std::string> UsageValues(const std::string& body) {
  json::SortedJson doc = json::Parse(body).value_or(json::SortedJson::object());
  const json::SortedJson limits = json::GetObject(doc, "Limits");
  const json::SortedJson usage = json::GetObject(doc, "Usage");
  return {
      QuotaText(json::GetInt(limits, "containers")), QuotaText(json::GetInt(usage, "containers")),
      QuotaText(json::GetInt(usage, "running")),     QuotaText(json::GetInt(limits, "vcpu")),
      QuotaText(json::GetInt(usage, "vcpu")),        QuotaText(json::GetInt(limits, "memory_MB")),
      QuotaText(json::GetInt(usage, "memory_MB")),   QuotaText(json::GetInt(limits, "floating_ips")),
      QuotaText(json::GetInt(usage, "floating_ips")),
  };
}

std::string VersionText(const std::string& body) {
  json::SortedJson doc = json::Parse(body).value_or(json::SortedJson::object());
  return json::GetString(doc, "Version") + " " + json::GetString(doc, "BuildId") + " " +
         json::GetString(doc, "BuildTime");
}

std::string NamespaceText(const std::string& body) {
  json::SortedJson doc = json::Parse(body).value_or(json::SortedJson::object());
  return json::GetString(doc, "namespace");
}

std::string BoundAddressCount(const std::string& body) {
  auto doc = json::Parse(body);
  int64_t bound = 0;
  if (doc && doc->is_array()) {
    for (const auto& address : *doc) {
      if (!json::GetString(json::GetObject(address, "Bindings"), "ContainerId").empty()) ++bound;
    }
  }
  return std::to_string(bound);
}

std::string SystemMessages(const std::string& body) {
  if (body == "[]") return {};
  std::string text = "\n******************\n* SYSTEM MESSAGE *\n******************\n\n";
  auto doc = json::Parse(body);
  if (doc && doc->is_array()) {
    for (const auto& message : *doc) {
      text += json::GetString(message, "message") + " || Creation Time: " + json::GetString(message, "created_date") +
              "\n";
    }
  }
  return text + "\n";
}

}  // namespace qc
