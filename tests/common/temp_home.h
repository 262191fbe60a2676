// A temporary home directory for one test: HOME and USERPROFILE point at it (HOMEDRIVE and
// HOMEPATH, which Windows reads first, are cleared) and all are put back afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "config_test_env.h"
#include "support/environment.h"

namespace qc::testing {

class TempHome {
 public:
  TempHome() {
    path_ = testenv::MakeTempDirectory("qc-home-");
    for (const char* name : {"HOME", "HOMEDRIVE", "HOMEPATH", "USERPROFILE"}) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      SetEnvironmentVariable(name, "");
    }
    // The home variable each platform reads first: HOME, or USERPROFILE on Windows (with
    // HOMEDRIVE and HOMEPATH cleared).
    SetEnvironmentVariable("HOME", path_);
    SetEnvironmentVariable("USERPROFILE", path_);
  }
  ~TempHome() {
    for (const auto& [name, value] : saved_) SetEnvironmentVariable(name, value.value_or(""));
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& path() const { return path_; }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write(const std::string& file, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }

 private:
  std::string path_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace qc::testing
