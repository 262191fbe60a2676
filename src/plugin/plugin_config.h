// The plug-in's settings store: one JSON object file addressed by JSON paths.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/error.h"

namespace qc {

class PluginConfig {
 public:
  virtual ~PluginConfig() = default;
  virtual Result<nlohmann::json> Get(const std::string& path) = 0;
  virtual Result<bool> GetBool(const std::string& path) = 0;
  virtual Result<bool> GetBoolWithDefault(const std::string& path, bool def) = 0;
  virtual Result<double> GetFloat(const std::string& path) = 0;
  virtual Result<double> GetFloatWithDefault(const std::string& path, double def) = 0;
  virtual Result<int64_t> GetInt(const std::string& path) = 0;
  virtual Result<int64_t> GetIntWithDefault(const std::string& path, int64_t def) = 0;
  virtual Result<std::string> GetString(const std::string& path) = 0;
  virtual Result<std::string> GetStringWithDefault(const std::string& path, const std::string& def) = 0;
  virtual bool IsNotExist(const MaybeError& err) const = 0;
  virtual MaybeError Set(const std::string& path, const nlohmann::json& value) = 0;
};

std::unique_ptr<PluginConfig> NewPluginConfig(const std::string& path);

}  // namespace qc
