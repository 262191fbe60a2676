/*
 * Derives the addresses a request goes to and refuses text that could not stand as a plain host.
 * AddressesFromEndpoint rewrites an endpoint by text replacement alone, so its service address is
 * meant to pass through CheckServiceAddress before use. CheckGivenAddress does the same work for
 * an address that may carry a port; both rest on schemeOf and isHost. ApiUrl and ParseBaseAddress
 * put a base together and take one apart without checking it.
 */
#include "service/address.h"

#include "support/text_forms.h"

namespace qc {
namespace {

// Replaces the first occurrence of `from` in `text`, when there is one.
std::string replaceFirst(std::string text, std::string_view from, std::string_view to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isLabelChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

// A host name or IPv4 address (labels of letters, digits, "-" and "_" joined by single dots),
// or an IPv6 address in brackets. Nothing that a path could read as a separator or a step up.
bool isHost(std::string_view host) {
  // Between the brackets the characters are checked, not the IPv6 grammar. "[]" is too short for
  // this branch and is refused below, because "[" is no label character.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    for (char c : host.substr(1, host.size() - 2))
      if (!isHexDigit(c) && c != ':' && c != '.') return false;
    return true;
  }
  // 253 is the longest a DNS name can be when written as text.
  if (host.empty() || host.size() > 253) return false;
  size_t labelLength = 0;
  for (char c : host) {
    if (c == '.') {
      // An empty label means a leading dot or two dots in a row, so ".." cannot pass.
      if (labelLength == 0) return false;
      labelLength = 0;
    } else if (isLabelChar(c)) {
      ++labelLength;
    } else {
      return false;
    }
  }
  // Refuses a trailing dot: "a.b." ends with a label of length 0.
  return labelLength > 0;
}

bool isPort(std::string_view port) {
  // Five digits at most keep the sum below 100000, so it cannot overflow before the range test.
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (!isDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

// The scheme prefix the address starts with ("https://", "http://" or none).
std::string_view schemeOf(std::string_view address) {
  for (std::string_view scheme : {"https://", "http://"})
    if (address.starts_with(scheme)) return scheme;
  return {};
}

// Splits "host[:port]" at the colon after the host (after the bracket of an IPv6 address).
void splitHostPort(std::string_view authority, ServiceAddress& out) {
  // For "[::1]:8443" the search starts at the bracket, index 4, and finds the colon at 5, not one
  // inside the address. An unclosed "[" leaves the whole text as the host, which isHost then
  // refuses.
  size_t from = authority.starts_with('[') ? authority.find(']') : 0;
  size_t colon = from == std::string_view::npos ? std::string_view::npos : authority.find(':', from);
  out.host = authority.substr(0, colon);
  if (colon != std::string_view::npos) out.port = authority.substr(colon + 1);
}

}  // namespace

HostAddresses AddressesFromEndpoint(const std::string& endpoint) {
  HostAddresses addresses;
  addresses.cfApi = endpoint.starts_with("http://api") ? replaceFirst(endpoint, "http://api", "https://api") : endpoint;
  addresses.service = replaceFirst(addresses.cfApi, "://api.", "://containers-api.");
  while (addresses.service.ends_with('/')) addresses.service.pop_back();
  return addresses;
}

Result<ServiceAddress> CheckServiceAddress(std::string_view service, std::string_view target) {
  ServiceAddress address;
  std::string_view scheme = schemeOf(service);
  std::string_view host = service.substr(scheme.size());
  // All that follows the scheme is tested as a host, so ":443" or "/v2" fails on its first
  // character.
  if (!isHost(host)) {
    return {{},
            Error(Textf("The Target %q cannot be used: the service address %q derived from it must name a host "
                        "alone, without a port or a path.",
                        {target, service}))};
  }
  address.url = service;
  address.host = host;
  return {address, std::nullopt};
}

Result<ServiceAddress> CheckGivenAddress(std::string_view given) {
  ServiceAddress address;
  std::string_view scheme = schemeOf(given);
  std::string_view authority = given.substr(scheme.size());
  if (authority.ends_with('/')) authority.remove_suffix(1);
  splitHostPort(authority, address);
  // The length comparison catches "host:", where the port is empty but a colon was given; an
  // address without a colon skips the port test.
  if (!isHost(address.host) || (authority.size() > address.host.size() && !isPort(address.port))) {
    return {{},
            Error(Textf("The host %q cannot be used: it must be a host name or IP address, with an optional "
                        "port.",
                        {given}))};
  }
  address.url = std::string(scheme.empty() ? "https://" : scheme) + std::string(authority);
  return {address, std::nullopt};
}

std::string ApiUrl(std::string_view base, std::string_view resourcePath) {
  std::string url(base);
  url += ':';
  url += kApiPort;
  url += '/';
  url += kApiVersion;
  url += resourcePath;
  return url;
}

BaseAddress ParseBaseAddress(const std::string& address) {
  BaseAddress parsed;
  const bool hasScheme = address.starts_with("http");
  parsed.url = hasScheme ? address : "https://" + address;
  std::string_view rest = address;
  if (hasScheme) {
    if (rest.starts_with("https://")) rest.remove_prefix(8);
    if (rest.starts_with("http://")) rest.remove_prefix(7);
  }
  size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) {
    parsed.host = rest;
  } else {
    parsed.host = rest.substr(0, colon);
    parsed.port = rest.substr(colon + 1);
  }
  return parsed;
}

}  // namespace qc
