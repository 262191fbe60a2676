// Shared fixtures of the configuration tests: a temporary directory, scoped environment
// variables and small file helpers.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/environment.h"

namespace qc::testenv {

// A new directory under the system's temporary directory, named `prefix` and a random part;
// the name of a directory made here, not one that existed.
inline std::string MakeTempDirectory(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / (prefix + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) return candidate.string();
  }
  throw std::runtime_error("cannot make a temporary directory under " + base.string());
}

// A fresh directory removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() : path_(MakeTempDirectory("qc-config-")) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// `path` with the platform's own separators, as the program joins its paths ("\\" on Windows).
inline std::string NativePath(const std::string& path) { return std::filesystem::path(path).make_preferred().string(); }

// Sets (a value) or clears (nullopt) environment variables and restores them afterwards. The
// program reads every variable through EnvironmentValue, for which an empty variable and an
// unset one are the same; on Windows setting an empty value removes the variable.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<std::pair<const char*, std::optional<std::string>>> vars) {
    for (const auto& [name, value] : vars) set(name, value);
  }
  void set(const char* name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    SetEnvironmentVariable(name, value.value_or(""));
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) SetEnvironmentVariable(name, value.value_or(""));
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The home at `home` on both platforms: HOME (read first on POSIX) and USERPROFILE (read on
// Windows once HOMEDRIVE and HOMEPATH are cleared), plus no overrides.
inline ScopedEnv HomeAt(const std::string& home) {
  return ScopedEnv{{"HOMEDRIVE", std::nullopt}, {"HOMEPATH", std::nullopt},     {"HOME", home},
                   {"USERPROFILE", home},       {"HALCYRA_HOME", std::nullopt}, {"CF_HOME", std::nullopt}};
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Whether files have POSIX permission bits; Windows keeps access lists instead, which
// tests/files/file_set_win32_test checks.
#ifdef _WIN32
inline constexpr bool kPermissionBits = false;
#else
inline constexpr bool kPermissionBits = true;
#endif

inline unsigned ModeOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

}  // namespace qc::testenv
