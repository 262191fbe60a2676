// The addresses the plug-in talks to, derived from the Cloud Foundry API endpoint or given by
// the user: the service's base address, its API's resource URLs and the parts of a base.
#pragma once

#include <string>
#include <string_view>

namespace qc {

// The port and version of the service's API.
inline constexpr const char* kApiPort = "8443";
inline constexpr const char* kApiVersion = "v3";

struct HostAddresses {
  // The Cloud Foundry API endpoint, "http://api..." made "https://api...".
  std::string cfApi;
  // The service beside it: the same address with "containers-api." in place of "api.".
  std::string service;
};
HostAddresses AddressesFromEndpoint(const std::string& endpoint);

// The URL of a resource of the API: base + ":8443/v3" + resourcePath.
std::string ApiUrl(std::string_view base, std::string_view resourcePath);

// A base address "[http[s]://]host[:port]" taken apart: the URL to call ("https://" added
// when no scheme is named), the host, and the port after the last ":" (empty when none).
struct BaseAddress {
  std::string url, host, port;
};
BaseAddress ParseBaseAddress(const std::string& address);

}  // namespace qc
