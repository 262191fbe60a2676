#include "service/address.h"

namespace qc {
namespace {

// Replaces the first occurrence of `from` in `text`, when there is one.
std::string replaceFirst(std::string text, std::string_view from, std::string_view to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

HostAddresses AddressesFromEndpoint(const std::string& endpoint) {
  HostAddresses addresses;
  addresses.cfApi = endpoint.starts_with("http://api") ? replaceFirst(endpoint, "http://api", "https://api") : endpoint;
  addresses.service = replaceFirst(addresses.cfApi, "://api.", "://containers-api.");
  return addresses;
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
