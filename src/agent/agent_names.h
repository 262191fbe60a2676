// Names shared by the command side and the agent: the variable that turns the agent on, its
// duration, and the socket name of a certificate set.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qc {

inline constexpr const char* kKeepConnectionsVariable = "QC_KEEP_CONNECTIONS";

// The duration of a QC_KEEP_CONNECTIONS value: a positive whole number of seconds, minutes or
// hours ("90s", "10m", "1h"). Nothing (the agent is off) when empty, "0", "off" or not such a
// duration.
std::optional<std::chrono::milliseconds> KeepConnectionsFor(std::string_view value);

// The socket name of the agent of a certificate directory and the set read from it (the pool
// key, which holds the set's bytes): a new set gets a new name, and so a new agent.
std::string AgentSocketName(const std::string& certDir, const std::string& poolKey);

// The origin of a URL: "https://host:port"; empty when the URL has none.
std::string UrlOrigin(std::string_view url);

}  // namespace qc
