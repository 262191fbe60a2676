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
      // Trailing slashes are no part of the service address.
      {"https://127.0.0.1/", "https://127.0.0.1/", "https://127.0.0.1"},
      {"https://api.example.com//", "https://api.example.com//", "https://containers-api.example.com"},
  };
  for (const auto& c : cases) {
    HostAddresses addresses = AddressesFromEndpoint(c.endpoint);
    EXPECT_EQ(addresses.cfApi, c.cfApi) << c.endpoint;
    EXPECT_EQ(addresses.service, c.service) << c.endpoint;
  }
  EXPECT_EQ(ApiUrl("https://containers-api.example.com", "/volumes/json"),
            "https://containers-api.example.com:8443/v3/volumes/json");
}

// The address derived from the Target names a host alone: it becomes a directory name and the
// Docker host, and the service is reached on its own ports.
TEST(CheckServiceAddress, AcceptsAHostAloneAndNamesTheTargetOtherwise) {
  const struct {
    std::string service;
    std::string host;  // "<refused>" when refused
  } cases[] = {
      {"https://containers-api.example.com", "containers-api.example.com"},
      {"https://Containers-API.Example.com", "Containers-API.Example.com"},  // letter case kept
      {"http://127.0.0.1", "127.0.0.1"},  // plain http is refused where a request would be sent
      {"https://[::1]", "[::1]"},
      {"https://my_host-1", "my_host-1"},
      {"https://127.0.0.1:443", "<refused>"},
      {"https://127.0.0.1/../../../tmp/adv/ESCAPED", "<refused>"},
      {"https://127.0.0.1/v3", "<refused>"},
      {"https://..", "<refused>"},
      {"https://.", "<refused>"},
      {"https://a..b", "<refused>"},
      {"https://", "<refused>"},
      {"https://user@host", "<refused>"},
      {"https://host?x", "<refused>"},
      {"https://[::1]:8443", "<refused>"},
      {"https://[::1/x]", "<refused>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service);
    Result<ServiceAddress> checked = CheckServiceAddress(c.service, "TARGET");
    if (c.host == "<refused>") {
      ASSERT_TRUE(checked.error);
      EXPECT_EQ(checked.error->message, "The Target \"TARGET\" cannot be used: the service address \"" + c.service +
                                            "\" derived from it must name a host alone, without a port or a path.");
    } else {
      ASSERT_FALSE(checked.error) << checked.error->message;
      EXPECT_EQ(checked.value.host, c.host);
      EXPECT_EQ(checked.value.url, c.service);
      EXPECT_EQ(checked.value.port, "");
    }
  }
}

TEST(CheckGivenAddress, AcceptsAHostWithAnOptionalPort) {
  const struct {
    std::string given;
    std::string url, host, port;  // url "<refused>" when refused
  } cases[] = {
      {"127.0.0.1:443", "https://127.0.0.1:443", "127.0.0.1", "443"},
      {"https://h.example:8443/", "https://h.example:8443", "h.example", "8443"},
      {"http://h.example", "http://h.example", "h.example", ""},
      {"httpbin.example", "https://httpbin.example", "httpbin.example", ""},
      {"[::1]:9443", "https://[::1]:9443", "[::1]", "9443"},
      {"h.example:", "<refused>", "", ""},
      {"h.example:0", "<refused>", "", ""},
      {"h.example:65536", "<refused>", "", ""},
      {"h.example:8443/v3", "<refused>", "", ""},
      {"127.0.0.1/../../tmp", "<refused>", "", ""},
      {"..", "<refused>", "", ""},
      {"", "<refused>", "", ""},
      {"h.example:443:1", "<refused>", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    Result<ServiceAddress> checked = CheckGivenAddress(c.given);
    if (c.url == "<refused>") {
      ASSERT_TRUE(checked.error);
      EXPECT_EQ(checked.error->message, "The host \"" + c.given +
                                            "\" cannot be used: it must be a host name or IP address, with an optional "
                                            "port.");
    } else {
      ASSERT_FALSE(checked.error) << checked.error->message;
      EXPECT_EQ(checked.value.url, c.url);
      EXPECT_EQ(checked.value.host, c.host);
      EXPECT_EQ(checked.value.port, c.port);
    }
  }
}

}  // namespace
}  // namespace qc
