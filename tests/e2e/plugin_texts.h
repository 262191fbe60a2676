// Texts of the plug-in that several test files expect word for word, and the one way tests
// read a header from the simulator's request log.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace e2e {

// What a command prints when the installed cf is older than the plug-in accepts.
inline const std::string kCfTooOld =
    "FAILED\nCloud Foundry CLI version 6.11.2 or later is required for the Qel Containers plug-in.Upgrade your "
    "Cloud Foundry CLI installation to continue.\n";

// init's first line.
inline constexpr const char* kRetrieving = "Client certificates are being retrieved from Qel Containers...\n";

// The block a command prints for arguments that do not fit `usage`.
inline std::string UsageBlock(const std::string& usage) {
  return "Incorrect Usage.\nThe command options or arguments were specified incorrectly. Review the following "
         "usage information and try entering the command again.\n\nUSAGE:\n   " +
         usage + "\n\n";
}

// The value of header `name` (spelled exactly) in one request of the simulator's log, or
// "<absent>".
inline std::string LoggedHeader(const nlohmann::json& request, const std::string& name) {
  for (const nlohmann::json& h : request.at("headers"))
    if (h.at(0).get<std::string>() == name) return h.at(1).get<std::string>();
  return "<absent>";
}

}  // namespace e2e
