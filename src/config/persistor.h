// Loading and saving one JSON file.
#pragma once

#include <string>

#include "support/error.h"
#include "support/json.h"

namespace qc {

inline constexpr const char* kErrJson = "json";

class Persistor {
 public:
  virtual ~Persistor() = default;
  // Reads the file and decodes it into `retVal`. An object in the file sets the members it
  // names and keeps the others; null keeps `retVal` as it is; any other value replaces it.
  // Read errors come back unchanged (kind kErrNotExist for a missing file), syntax errors
  // with kind kErrJson; `retVal` is untouched on error.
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
