// Readers of the info command's replies.
#include "commands/info_replies.h"

#include "support/json.h"
#include "support/memory_budget.h"

namespace qc {

std::string QuotaText(int64_t num) { return num < 0 ? "Unlimited" : std::to_string(num); }

std::vector<std::string> UsageValues(const std::string& body) {
  json::SortedJson doc = json::ParseObject(body).value_or(json::SortedJson::object());
  const json::SortedJson limits = json::GetObject(doc, "Limits");
  const json::SortedJson usage = json::GetObject(doc, "Usage");
  return {
      QuotaText(json::GetInt(limits, "containers")),  QuotaText(json::GetInt(usage, "containers")),
      QuotaText(json::GetInt(usage, "running")),      QuotaText(json::GetInt(limits, "vcpu")),
      QuotaText(json::GetInt(usage, "vcpu")),         QuotaText(json::GetInt(limits, "memory_MB")),
      QuotaText(json::GetInt(usage, "memory_MB")),    QuotaText(json::GetInt(limits, "floating_ips")),
      QuotaText(json::GetInt(usage, "floating_ips")),
  };
}

std::string VersionText(const std::string& body) {
  json::SortedJson doc = json::ParseObject(body).value_or(json::SortedJson::object());
  return json::GetString(doc, "Version") + " " + json::GetString(doc, "BuildId") + " " +
         json::GetString(doc, "BuildTime");
}

std::string NamespaceText(const std::string& body) {
  json::SortedJson doc = json::ParseObject(body).value_or(json::SortedJson::object());
  return json::GetString(doc, "namespace");
}

std::string BoundAddressCount(const std::string& body) {
  MemoryBudget budget = MemoryBudget::ForReply(body.size());
  int64_t bound = 0;
  // A body that is not a list counts no bound address.
  static_cast<void>(json::ForEachElement(body, budget, [&](const json::SortedJson& address) {
    const json::SortedJson* bindings = json::Member(address, "Bindings");
    if (bindings && !json::GetString(*bindings, "ContainerId").empty()) ++bound;
  }));
  return std::to_string(bound);
}

std::string SystemMessages(const std::string& body) {
  if (body == "[]") return {};
  MemoryBudget budget = MemoryBudget::ForReply(body.size());
  std::string text = "\n******************\n* SYSTEM MESSAGE *\n******************\n\n";
  // A body that is not a list adds no message to the block.
  static_cast<void>(json::ForEachElement(body, budget, [&](const json::SortedJson& message) {
    std::string line =
        json::GetString(message, "message") + " || Creation Time: " + json::GetString(message, "created_date") + "\n";
    // The block grows by doubling and is copied once more to be printed.
    budget.Spend(3 * line.size());
    text += line;
  }));
  return text + "\n";
}

}  // namespace qc
