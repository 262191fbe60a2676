// The JSON layer: output with the plug-in's rules and lenient reading of replies.
//
// Output: objects built as `Json` (ordered) keep insertion order, so records are written in
// field order; maps must be inserted in ascending key order by the caller, or built as
// `SortedJson` and converted. Strings escape "<", ">", "&", U+2028, U+2029, controls, and
// invalid UTF-8 (as \ufffd). A list that was never filled is written as null.
//
// Reading: member look-up matches the key exactly, then ignoring letter case; a missing
// member or one of another type gives the zero value. What a document read takes in memory is
// estimated value by value and spent from a budget (support/memory_budget.h): a document that
// would take more raises the budget's command failure instead of being built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/memory_budget.h"

namespace qc::json {

using Json = nlohmann::ordered_json;  // records: insertion (field) order
using SortedJson = nlohmann::json;    // maps: keys in ascending byte order

std::string Compact(const Json& value);
std::string Compact(const SortedJson& value);
// Two blanks per level, no line prefix, no trailing newline.
std::string Indented(const Json& value);
std::string Indented(const SortedJson& value);
// A JSON string literal with the escapes above.
std::string Quote(std::string_view text);

// Parses a whole document; nullopt on a syntax error (message in *error when given). A
// document nested deeper than 10000 lists and objects is refused ("exceeded max depth"). The
// document is built within the budget of a reply of the text's size (MemoryBudget::ForReply).
std::optional<SortedJson> Parse(std::string_view text, std::string* error = nullptr);

// Parses like Parse a document wanted only when it is an object: any other document is
// checked, not built, and gives nullopt like a syntax error.
std::optional<SortedJson> ParseObject(std::string_view text);

// Parses like Parse, refusing documents nested deeper than `maxDepth` (at most Parse's limit)
// with "the document is nested deeper than N levels".
std::optional<SortedJson> ParseNestedAtMost(std::string_view text, size_t maxDepth, std::string* error = nullptr);

// How a document read element by element turned out.
struct [[nodiscard]] ElementsRead {
  bool ok = false;    // one JSON document, nested no deeper than Parse allows
  std::string error;  // else why not, as Parse says it
  bool list = false;  // the document is a list, whose elements were handed over
  std::string type;   // the document's type name ("array", "object", "null", ...)
};

// Reads a document whose elements are wanted one at a time. The whole text is checked first;
// only then, when it is a list, each element is built alone, handed to `onElement` and let go
// of before the next, so that the document costs `budget` no more than its largest element.
// Another document is checked, not built.
ElementsRead ForEachElement(std::string_view text, MemoryBudget& budget,
                            const std::function<void(const SortedJson&)>& onElement);

// As ForEachElement in one pass: elements are handed over as the parse reaches them, so a
// document found invalid further on has had its first elements handed over already. For
// callers that show nothing of the elements before the whole text has been read.
ElementsRead ForEachElementUnchecked(std::string_view text, MemoryBudget& budget,
                                     const std::function<void(const SortedJson&)>& onElement);

// Lenient member look-up on an object; nullptr when absent or when `obj` is not an object.
const SortedJson* Member(const SortedJson& obj, std::string_view key);

// Typed lenient reads: the zero value when missing or of another type.
std::string GetString(const SortedJson& obj, std::string_view key);
// The same text without a copy, valid while `obj` is: for texts that are only shown.
std::string_view GetStringView(const SortedJson& obj, std::string_view key);
int64_t GetInt(const SortedJson& obj, std::string_view key);  // integral numbers only
double GetNumber(const SortedJson& obj, std::string_view key);
bool GetBool(const SortedJson& obj, std::string_view key);
std::vector<std::string> GetStringList(const SortedJson& obj, std::string_view key);
// The member itself when it is an object / array, else an empty one.
SortedJson GetObject(const SortedJson& obj, std::string_view key);
SortedJson GetArray(const SortedJson& obj, std::string_view key);

}  // namespace qc::json
