/*
 * Loads and saves one JSON document on disk, with both Save overloads meeting in saveText().
 */
#include "config/persistor.h"

#include <sys/stat.h>

#include "config/file_io.h"
#include "config/path_join.h"

namespace qc {

MaybeError DiskPersistor::Load(json::SortedJson& retVal) {
  Result<std::string> text = ReadWholeFile(filePath_);
  if (text.error) return text.error;
  std::string parseError;
  std::optional<json::SortedJson> doc = json::Parse(text.value, &parseError);
  // Parsed into a separate document, so a syntax error leaves retVal untouched.
  if (!doc) return Error(filePath_ + ": " + parseError, kErrJson);
  if (doc->is_null()) return std::nullopt;
  if (doc->is_object() && retVal.is_object()) {
    // Merges the top level only: a nested object from the file replaces the old one as a whole.
    for (auto& [key, value] : doc->items()) retVal[key] = std::move(value);
  } else {
    retVal = std::move(*doc);
  }
  return std::nullopt;
}

MaybeError DiskPersistor::Save(const json::Json& data) { return saveText(json::Indented(data)); }

MaybeError DiskPersistor::Save(const json::SortedJson& data) { return saveText(json::Indented(data)); }

MaybeError DiskPersistor::saveText(const std::string& text) {
  struct stat st;
  if (::stat(filePath_.c_str(), &st) != 0) {
    // Cleaning resolves the "..": "dir/config.json" gives "dir", and a bare "config.json" gives
    // ".", for which MakeDirs creates nothing.
    std::string dir = JoinPath({filePath_, ".."});
    if (!dir.empty()) {
      if (MaybeError err = MakeDirs(dir, 0700)) return err;
    }
  }
  return WriteFileAtomically(filePath_, text, 0600);
}

}  // namespace qc
