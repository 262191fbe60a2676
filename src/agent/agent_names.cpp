/*
 * Works out the duration, socket name and origin by which a command and an agent find and check
 * each other. The functions keep no state, so both sides derive the same name separately, and an
 * agent whose own result differs from its socket path exits at start.
 */
#include "agent/agent_names.h"

#include <cstdint>

namespace qc {

std::optional<std::chrono::milliseconds> KeepConnectionsFor(std::string_view value) {
  // Twelve characters leave at most eleven digits, so the count cannot overflow: even 99999999999h
  // is about 3.6e17 milliseconds.
  if (value.size() < 2 || value.size() > 12) return std::nullopt;
  const char unit = value.back();
  long long count = 0;
  for (char ch : value.substr(0, value.size() - 1)) {
    if (ch < '0' || ch > '9') return std::nullopt;
    count = count * 10 + (ch - '0');
  }
  if (count <= 0) return std::nullopt;
  switch (unit) {
    case 's':
      return std::chrono::seconds(count);
    case 'm':
      return std::chrono::minutes(count);
    case 'h':
      return std::chrono::hours(count);
    default:
      return std::nullopt;
  }
}

std::string AgentSocketName(const std::string& certDir, const std::string& poolKey) {
  // FNV-1a over both, with a separator that neither holds at that place: the name only tells
  // agents apart, the agent itself checks the set it serves.
  std::uint64_t hash = 14695981039346656037ULL;
  const auto add = [&hash](std::string_view bytes) {
    for (char ch : bytes) {
      hash ^= static_cast<unsigned char>(ch);
      hash *= 1099511628211ULL;
    }
  };
  add(certDir);
  add(std::string_view("\0", 1));
  add(poolKey);
  static const char* digits = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<size_t>(i)] = digits[hash & 0xF];
  return name + ".sock";
}

std::string UrlOrigin(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const size_t end = url.find_first_of("/?#", scheme + 3);
  return std::string(url.substr(0, end));
}

}  // namespace qc
