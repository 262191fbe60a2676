// The plug-in's settings store: one JSON object file addressed by JSON paths.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/error.h"

namespace qc {

// A typed getter's error when the value has another kind.
inline const Error kUnexpectedTypeError{"unexpected type", ErrorKind::kUnexpectedType};

// Every operation but IsNotExist loads the file on first use: a missing file is created with
// "{}"; a file that cannot be read or holds no JSON object throws the command failure with the
// load error's message. Getters return the default with an error; the get error reads
// "Failed to get the value of '<path>' - <cause>", the set error
// "Failed to set the value of '<path>' -  <cause>". Each Set or SetAll rewrites the whole file
// once (keys sorted, indented by two blanks). Not locked: use one store from one thread at a time.
class PluginConfig {
 public:
  virtual ~PluginConfig() = default;
  virtual Result<nlohmann::json> Get(const std::string& path) = 0;
  virtual Result<bool> GetBool(const std::string& path) = 0;
  virtual Result<bool> GetBoolWithDefault(const std::string& path, bool def) = 0;
  virtual Result<double> GetFloat(const std::string& path) = 0;
  virtual Result<double> GetFloatWithDefault(const std::string& path, double def) = 0;
  virtual Result<int64_t> GetInt(const std::string& path) = 0;
  // An integral number is returned as it is; a fractional one gives the default and
  // kUnexpectedTypeError.
  virtual Result<int64_t> GetIntWithDefault(const std::string& path, int64_t def) = 0;
  virtual Result<std::string> GetString(const std::string& path) = 0;
  virtual Result<std::string> GetStringWithDefault(const std::string& path, const std::string& def) = 0;
  // True for the "path not found" error and for a get error caused by it.
  virtual bool IsNotExist(const MaybeError& err) const = 0;
  virtual MaybeError Set(const std::string& path, const nlohmann::json& value) = 0;
  // Sets each path in order, then rewrites the file once for all of them. A path that cannot
  // be set keeps none of the others out. The error is the one a Set of each in turn would have
  // met first: a path's own set error, or the write's, named after the first path it stores.
  virtual MaybeError SetAll(const std::vector<std::pair<std::string, nlohmann::json>>& values) = 0;
};

std::unique_ptr<PluginConfig> NewPluginConfig(const std::string& path);

}  // namespace qc
