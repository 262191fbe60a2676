// Loading and saving one JSON file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/error.h"
#include "support/json.h"

namespace qc {

// The deepest nesting of lists and objects in a local configuration document (the plug-in's
// settings, the host's and the Cloud Foundry CLI's configuration files). Real ones hold a few
// levels; a deeper one is refused rather than read and rewritten at great length.
inline constexpr size_t kMaxLocalDocumentDepth = 64;

// The document of the local configuration file `path` whose content is `text`. Errors, kind
// kJson, read "<path>: <parser text>", e.g. "<path>: the document is nested deeper than 64
// levels".
Result<json::SortedJson> ParseLocalDocument(const std::string& path, std::string_view text);

class Persistor {
 public:
  virtual ~Persistor() = default;
  // Reads the file and decodes it into `retVal`. An object in the file sets the members it
  // names and keeps the others; null keeps `retVal` as it is; any other value replaces it.
  // Read errors come back unchanged (kind kNotExist for a missing file), syntax errors with
  // kind kJson; `retVal` is untouched on error.
  virtual MaybeError Load(json::SortedJson& retVal) = 0;
  // Writes `data` indented by two blanks: records in their field order, maps sorted.
  virtual MaybeError Save(const json::Json& data) = 0;
  virtual MaybeError Save(const json::SortedJson& data) = 0;
};

// A Persistor on one file path; every call goes to the disk. Save creates missing parent
// directories (0700) and replaces the file atomically (new files 0600).
class DiskPersistor : public Persistor {
 public:
  explicit DiskPersistor(std::string filePath) : filePath_(std::move(filePath)) {}
  MaybeError Load(json::SortedJson& retVal) override;
  MaybeError Save(const json::Json& data) override;
  MaybeError Save(const json::SortedJson& data) override;
  const std::string& filePath() const { return filePath_; }

 private:
  MaybeError saveText(const std::string& text);
  std::string filePath_;
};

}  // namespace qc
