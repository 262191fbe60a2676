// What the info command reads from the service's replies. Every reader is lenient: a body
// that is not JSON, a missing member or one of another type gives zeros and empty texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qc {

// "Unlimited" for a negative quota, else the number in decimal.
std::string QuotaText(int64_t num);

// One line of the info block: its title and its value.
struct InfoValue {
  std::string title, value;
  bool operator==(const InfoValue&) const = default;
};

// The nine usage lines in the order info prints them: containers limit, usage and running, CPU
// limit and usage, memory limit and usage, floating IPs limit and allocated.
std::vector<InfoValue> UsageLines(const std::string& body);

// "Version", a blank, "BuildId", a blank, "BuildTime".
std::string VersionText(const std::string& body);

// The reply's "namespace" text.
std::string NamespaceText(const std::string& body);

// How many public addresses are bound to a container, in decimal.
std::string BoundAddressCount(const std::string& body);

// The system-message block as printed (banner, one line per message, an empty line), or
// nothing for a body of exactly "[]". A body that does not parse prints the bare banner.
std::string SystemMessages(const std::string& body);

}  // namespace qc
