// The JSON layer and the readers of every service reply, on one random body. Parsing either
// fails with a message or gives a document that is written back, compact and indented, as
// JSON that reads to the same document. The readers never fail on any body beyond what they
// document: the instance and create readers refuse other shapes, the others give zeros.
#include "commands/group_records.h"
#include "commands/info_replies.h"
#include "fuzz_input.h"
#include "support/json.h"
#include "support/memory_budget.h"

namespace {

using qc::fuzz::require;
using qc::json::SortedJson;

// Looks at a single value and ignores one that is not a string. It does not descend: checkDocument
// hands it the document and its direct children, so text nested deeper is covered only by the
// whole-document comparison there.
void checkStrings(const SortedJson& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    std::optional<SortedJson> quoted = qc::json::Parse(qc::json::Quote(text));
    require(quoted && quoted->is_string() && *quoted == value, "a quoted text reads back as itself");
  }
}

// Expects a document that came out of Parse. Both written forms must read back equal; the strings
// and the member lookups are then tried one level deep.
void checkDocument(const SortedJson& doc) {
  for (const std::string& text : {qc::json::Compact(doc), qc::json::Indented(doc)}) {
    std::string error;
    std::optional<SortedJson> back = qc::json::Parse(text, &error);
    require(back.has_value(), "written JSON parses");
    require(*back == doc, "written JSON reads back as the same document");
  }
  checkStrings(doc);
  if (doc.is_object() || doc.is_array()) {
    for (const auto& item : doc) checkStrings(item);
  }
  if (doc.is_object()) {
    for (const auto& [key, value] : doc.items()) {
      // The typed getters run on members of whatever type the input gave, so their results are
      // dropped and only their returning counts.
      const SortedJson* member = qc::json::Member(doc, key);
      require(member != nullptr && *member == value, "a member is found by its own key");
      (void)qc::json::GetInt(doc, key);
      (void)qc::json::GetNumber(doc, key);
      (void)qc::json::GetBool(doc, key);
      (void)qc::json::GetStringList(doc, key);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(qc::fuzz::asText(data, size));

  std::string error;
  std::optional<SortedJson> doc = qc::json::Parse(body, &error);
  require(doc.has_value() || !error.empty(), "a refused body has a message");
  if (doc) checkDocument(*doc);

  size_t groups = 0;
  qc::MemoryBudget budget = qc::MemoryBudget::ForReply(body.size());
  qc::ForEachGroup(body, budget, [&](const qc::GroupInfo&) { ++groups; });
  // Elements count whatever their type: `[1,{}]` must give two calls, while `{"a":1}` or a refused
  // body must give none.
  require(groups == (doc && doc->is_array() ? doc->size() : 0), "one group per list element");

  qc::Result<std::vector<qc::InstanceInfo>> instances = qc::DecodeInstances(body);
  // `null` passes as an empty list and `[null,{}]` as two instances; `[1]` must be refused.
  bool instancesShape = doc && (doc->is_null() || doc->is_array());
  if (doc && doc->is_array()) {
    for (const auto& item : *doc) instancesShape = instancesShape && (item.is_object() || item.is_null());
  }
  require(instances.ok() == instancesShape, "instances read exactly a list of objects");
  // `doc` is safe to dereference here because the check before ties ok() to a parsed document.
  require(!instances.ok() || instances.value.size() == (doc->is_array() ? doc->size() : 0), "one instance per element");

  qc::Result<qc::CreateInfo> created = qc::DecodeCreateInfo(body);
  require(created.ok() == (doc && (doc->is_null() || doc->is_object())), "the create reply reads exactly an object");
  for (const SortedJson& warning : created.value.Warnings) {
    std::string text = qc::WarningText(warning);
    // Text warnings are left out since their text need not be JSON. A failed parse compares
    // unequal to the warning, so it breaks the property too.
    if (!warning.is_string()) require(qc::json::Parse(text) == warning, "a warning that is not text shows as JSON");
  }

  require(qc::UsageLines(body).size() == 9, "nine usage values");
  (void)qc::VersionText(body);
  (void)qc::NamespaceText(body);
  const std::string bound = qc::BoundAddressCount(body);
  // The emptiness test is needed because the digit search finds nothing wrong with an empty
  // string.
  require(!bound.empty() && bound.find_first_not_of("0123456789") == std::string::npos, "the count is decimal");
  const std::string messages = qc::SystemMessages(body);
  // Only the exact bytes `[]` mean no messages; `[ ]` or a body that does not parse must still
  // give the banner.
  require(body == "[]" ? messages.empty() : messages.find("* SYSTEM MESSAGE *") != std::string::npos,
          "the message block has its banner");
  return 0;
}
