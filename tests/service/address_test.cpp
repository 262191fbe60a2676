// The addresses the plug-in derives: the service beside the API endpoint, API URLs, and a base
// address taken apart.
#include "service/address.h"

#include <gtest/gtest.h>

#include <string>

namespace qc {
namespace {

struct UrlCase {
  std::string input, url, api, port;
};

TEST(ParseBaseAddress, SplitsAddressHostAndPort) {
  const UrlCase cases[] = {
      {"containers-api.example.com", "https://containers-api.example.com", "containers-api.example.com", ""},
      {"containers-api.example.com:8443", "https://containers-api.example.com:8443", "containers-api.example.com",
       "8443"},
      {"http://api.example.com", "http://api.example.com", "api.example.com", ""},
      {"https://h.example:8443", "https://h.example:8443", "h.example", "8443"},
      // A path stays with the host; the last colon decides the port.
      {"https://h.example/v3", "https://h.example/v3", "h.example/v3", ""},
      {"https://h.example:8443/v3", "https://h.example:8443/v3", "h.example", "8443/v3"},
      {"https://h.example:", "https://h.example:", "h.example", ""},
      // Only the first of the two scheme prefixes is removed in this order.
      {"https://http://x", "https://http://x", "x", ""},
      // Anything starting with "http" counts as an address with a scheme.
      {"httpbin.example:80", "httpbin.example:80", "httpbin.example", "80"},
      {"", "https://", "", ""},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.input);
    BaseAddress parsed = ParseBaseAddress(c.input);
    EXPECT_EQ(parsed.url, c.url);
    EXPECT_EQ(parsed.host, c.api);
    EXPECT_EQ(parsed.port, c.port);
  }
}

TEST(AddressesFromEndpoint, ServiceSitsBesideTheApiEndpointOverHttps) {
  const struct {
    std::string endpoint, cfApi, service;
  } cases[] = {
      {"https://api.example.com", "https://api.example.com", "https://containers-api.example.com"},
      {"http://api.example.com", "https://api.example.com", "https://containers-api.example.com"},
      // Only "api." hosts are moved to https; another host keeps its address.
      {"https://127.0.0.1", "https://127.0.0.1", "https://127.0.0.1"},
      {"http://127.0.0.1", "http://127.0.0.1", "http://127.0.0.1"},
  };
  for (const auto& c : cases) {
    HostAddresses addresses = AddressesFromEndpoint(c.endpoint);
    EXPECT_EQ(addresses.cfApi, c.cfApi) << c.endpoint;
    EXPECT_EQ(addresses.service, c.service) << c.endpoint;
  }
  EXPECT_EQ(ApiUrl("https://containers-api.example.com", "/volumes/json"),
            "https://containers-api.example.com:8443/v3/volumes/json");
}

}  // namespace
}  // namespace qc
