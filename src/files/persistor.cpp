/*
 * Loads and saves one JSON document through a file path. Load reads the whole text, parses it with
 * a nesting limit and merges it into the caller's value. Both Save overloads encode first and then
 * share saveText, so an encoding error leaves the disk untouched.
 */
#include "files/persistor.h"

#include "files/file_exists.h"
#include "files/file_io.h"
#include "files/path_join.h"

namespace qc {

Result<json::SortedJson> ParseLocalDocument(const std::string& path, std::string_view text) {
  Result<json::SortedJson> result;
  std::string parseError;
  std::optional<json::SortedJson> doc = json::ParseNestedAtMost(text, kMaxLocalDocumentDepth, &parseError);
  if (!doc) {
    result.error = Error(path + ": " + parseError, ErrorKind::kJson);
    return result;
  }
  result.value = std::move(*doc);
  return result;
}

MaybeError DiskPersistor::Load(json::SortedJson& retVal) {
  Result<std::string> text = ReadWholeFile(filePath_);
  if (text.error) return text.error;
  Result<json::SortedJson> doc = ParseLocalDocument(filePath_, text.value);
  if (doc.error) return doc.error;
  if (doc.value.is_null()) return std::nullopt;
  // The merge is one level deep: {"a":{"x":1}} loaded over {"a":{"y":2}} leaves only "x" under
  // "a".
  if (doc.value.is_object() && retVal.is_object()) {
    for (auto& [key, value] : doc.value.items()) retVal[key] = std::move(value);
  } else {
    retVal = std::move(doc.value);
  }
  return std::nullopt;
}

namespace {

// The indented text of `data`, or the encoder's error (nothing is written then).
template <class J>
Result<std::string> encode(const J& data) {
  // An exception from the encoder becomes an error value here, so callers of Save need only check
  // its result.
  try {
    return {json::Indented(data), std::nullopt};
  } catch (const std::exception& e) {
    return {std::string(), Error(e.what(), ErrorKind::kJson)};
  }
}

}  // namespace

MaybeError DiskPersistor::Save(const json::Json& data) {
  Result<std::string> text = encode(data);
  return text.error ? text.error : saveText(text.value);
}

MaybeError DiskPersistor::Save(const json::SortedJson& data) {
  Result<std::string> text = encode(data);
  return text.error ? text.error : saveText(text.value);
}

MaybeError DiskPersistor::saveText(const std::string& text) {
  if (!FileExists(filePath_)) {
    // The parent is found by text: "/x/c.json" gives "/x", and a bare "c.json" gives ".".
    std::string dir = JoinPath({filePath_, ".."});
    if (!dir.empty()) {
      if (MaybeError err = MakeDirs(dir, 0700)) return err;
    }
  }
  return WriteFileAtomically(filePath_, text, 0600);
}

}  // namespace qc
