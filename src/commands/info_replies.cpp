// Readers of the info command's replies.
#include "commands/info_replies.h"

#include "support/json.h"
#include "support/memory_budget.h"

namespace qc {

std::string QuotaText(int64_t num) { return num < 0 ? "Unlimited" : std::to_string(num); }

namespace {

// Each usage line: its title and where its number is read, in the reply's "Limits" or "Usage".
struct UsageField {
  const char* title;
  bool limit;
  const char* key;
};
constexpr UsageField kUsageFields[] = {
    {"Containers limit", true, "containers"},
    {"Containers usage", false, "containers"},
    {"Containers running", false, "running"},
    {"CPU limit (cores)", true, "vcpu"},
    {"CPU usage (cores)", false, "vcpu"},
    {"Memory limit(MB)", true, "memory_MB"},
    {"Memory usage(MB)", false, "memory_MB"},
    {"Floating IPs limit", true, "floating_ips"},
    {"Floating IPs allocated", false, "floating_ips"},
};

}  // namespace

std::vector<InfoValue> UsageLines(const std::string& body) {
  json::SortedJson doc = json::ParseObject(body).value_or(json::SortedJson::object());
  const json::SortedJson limits = json::GetObject(doc, "Limits");
  const json::SortedJson usage = json::GetObject(doc, "Usage");
  std::vector<InfoValue> lines;
  for (const UsageField& field : kUsageFields)
    lines.push_back({field.title, QuotaText(json::GetInt(field.limit ? limits : usage, field.key))});
  return lines;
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
