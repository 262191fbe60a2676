// The addresses the plug-in talks to, derived from the Cloud Foundry API endpoint or given by
// the user: the service's base address, its API's resource URLs and the parts of a base.
#pragma once

#include <string>
#include <string_view>

#include "support/error.h"

namespace qc {

// The port and version of the service's API.
inline constexpr const char* kApiPort = "8443";
inline constexpr const char* kApiVersion = "v3";

struct HostAddresses {
  // The Cloud Foundry API endpoint, "http://api..." made "https://api...".
  std::string cfApi;
  // The service beside it: the same address with "containers-api." in place of "api." and
  // without trailing "/".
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

// A service address checked before it is used in a URL, as the name of its certificate
// directory or as the Docker host: a scheme, a host name or IP address (IPv6 in brackets) and,
// where allowed, a port; nothing else. Letter case is kept.
struct ServiceAddress {
  std::string url;   // the base of the requests: scheme, host and the port when one is named
  std::string host;  // the host alone
  std::string port;  // empty when none is named
};

// The service address derived from the Target: its scheme as the Target names it, a host and
// nothing else. The service is reached on its own ports, so a port is refused like a path. The
// error names the Target.
Result<ServiceAddress> CheckServiceAddress(std::string_view service, std::string_view target);

// An address the user gives for this run (init's host flag), "[http[s]://]host[:port]", one
// trailing "/" dropped; "https://" is put in front when no scheme is named.
Result<ServiceAddress> CheckGivenAddress(std::string_view address);

}  // namespace qc
