// Shared checks of the fault tests (bad replies, bad files, concurrent runs, secrets): how a run
// must end, and what the home directory looked like before and after.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "service_fixture.h"

namespace e2e::faults {

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A run that ended on its own: an exit status of its own choosing, no signal, no sanitizer
// report, not killed by the harness's run guard.
inline void expectOrderlyEnd(const RunResult& r) {
  EXPECT_LT(r.status, 128) << "ended by a signal\n" << r.err;
  EXPECT_GE(r.status, 0);
  for (const char* marker : {"Sanitizer", "runtime error:", "harness: killed", "terminate called", "Aborted"})
    EXPECT_FALSE(contains(r.err, marker) || contains(r.out, marker)) << marker << "\n" << r.err.substr(0, 2000);
}

// "FAILED" on a line of its own and a message after it.
inline void expectFailedWithMessage(const RunResult& r) {
  size_t failed = r.out.find("FAILED\n");
  ASSERT_NE(failed, std::string::npos) << r.out.substr(0, 2000);
  std::string message = r.out.substr(failed + 7);
  EXPECT_NE(message.find_first_not_of(" \n"), std::string::npos) << "no message after FAILED";
}

// Every regular file and symbolic link under `dir`, by relative path, with its content.
inline std::map<std::string, std::string> snapshot(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file() && !it->is_symlink()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    files[fs::relative(it->path(), dir).string()] = ss.str();
  }
  return files;
}

// The names of the files that differ between two snapshots (added, removed or changed).
inline std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before,
                                             const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [path, content] : before) {
    auto it = after.find(path);
    if (it == after.end() || it->second != content) changed.push_back(path);
  }
  for (const auto& [path, content] : after)
    if (!before.count(path)) changed.push_back(path);
  return changed;
}

inline const std::string kCertDir = ".vyx/certs/127.0.0.1";
inline const std::vector<std::string> kCertFiles = {kCertDir + "/ca.pem", kCertDir + "/server.pem",
                                                    kCertDir + "/cert.pem", kCertDir + "/key.pem"};

}  // namespace e2e::faults
