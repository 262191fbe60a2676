// The JSON layer: output with the plug-in's rules and lenient reading of replies.
//
// Output: objects built as `Json` (ordered) keep insertion order, so records are written in
// field order; maps must be inserted in ascending key order by the caller, or built as
// `SortedJson` and converted. Strings escape "<", ">", "&", U+2028, U+2029, controls, and
// invalid UTF-8 (as \ufffd). A list that was never filled is written as null.
//
// Reading: member look-up matches the key exactly, then ignoring letter case; a missing
// member or one of another type gives the zero value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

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
// document nested deeper than 10000 lists and objects is refused ("exceeded max depth").
std::optional<SortedJson> Parse(std::string_view text, std::string* error = nullptr);

// Parses like Parse, refusing documents nested deeper than `maxDepth` (at most Parse's limit)
// with "the document is nested deeper than N levels".
std::optional<SortedJson> ParseNestedAtMost(std::string_view text, size_t maxDepth, std::string* error = nullptr);

// Lenient member look-up on an object; nullptr when absent or when `obj` is not an object.
const SortedJson* Member(const SortedJson& obj, std::string_view key);

// Typed lenient reads: the zero value when missing or of another type.
std::string GetString(const SortedJson& obj, std::string_view key);
int64_t GetInt(const SortedJson& obj, std::string_view key);  // integral numbers only
double GetNumber(const SortedJson& obj, std::string_view key);
bool GetBool(const SortedJson& obj, std::string_view key);
std::vector<std::string> GetStringList(const SortedJson& obj, std::string_view key);
// The member itself when it is an object / array, else an empty one.
SortedJson GetObject(const SortedJson& obj, std::string_view key);
SortedJson GetArray(const SortedJson& obj, std::string_view key);

}  // namespace qc::json
