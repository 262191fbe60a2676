// The host values made from the login record: the token's type word stripped, the addresses
// the target gives, an unusable service address kept with the reason, a token too short to be
// one refused.
#include "commands/host_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qc {
namespace {

// The first row shows the whole derivation: an http target becomes https, and "api." in the host
// becomes "containers-api." for the service. A numeric host is used unchanged for both addresses.
// "bearer " with its blank still gives host values with an empty token, while "bearer" without the
// blank is too short and gives none.
TEST(HostValuesOf, StripTheTokenTypeWordAndDeriveTheAddresses) {
  struct Case {
    std::string target, accessToken;
    // An empty text and nullopt are different expectations: host values with an empty token, or no
    // host values at all.
    std::optional<std::string> token;  // nullopt: no host values
    std::string cfApi, service;
  };
  const Case cases[] = {
      {"http://api.example.com", "bearer abc.def.ghi", "abc.def.ghi", "https://api.example.com",
       "https://containers-api.example.com"},
      {"https://127.0.0.1", "Bearer xyz", "xyz", "https://127.0.0.1", "https://127.0.0.1"},  // any type word
      {"https://127.0.0.1", "bearer ", "", "https://127.0.0.1", "https://127.0.0.1"},        // the type word alone
      {"https://127.0.0.1", "bearer", std::nullopt, "", ""},
      {"https://127.0.0.1", "", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accessToken);
    const std::optional<HostValues> host = HostValuesOf({.target = c.target,
                                                         .accessToken = c.accessToken,
                                                         .orgId = "org-guid",
                                                         .orgName = "org",
                                                         .spaceId = "space-guid",
                                                         .spaceName = "dev"});
    // Once both sides agree, a present host also means a present c.token, so dereferencing both
    // below is valid.
    ASSERT_EQ(host.has_value(), c.token.has_value());
    if (!host) continue;
    EXPECT_EQ(host->token, *c.token);
    EXPECT_EQ(host->cfApi, c.cfApi);
    EXPECT_EQ(host->service, c.service);
    EXPECT_FALSE(host->serviceRefusal);
    EXPECT_EQ(host->orgId, "org-guid");
    EXPECT_EQ(host->orgName, "org");
    EXPECT_EQ(host->spaceId, "space-guid");
    EXPECT_EQ(host->spaceName, "dev");
  }
}

// A port and a path in the target do not make the call return nothing. The token and the service
// address are still filled in, so a caller has to look at serviceRefusal before using the service
// address.
TEST(HostValuesOf, KeepAnUnusableServiceAddressWithTheReason) {
  const std::optional<HostValues> host = HostValuesOf({.target = "https://127.0.0.1:8443/v2",
                                                       .accessToken = "bearer abc",
                                                       .orgId = "org-guid",
                                                       .orgName = "org",
                                                       .spaceId = "space-guid",
                                                       .spaceName = "dev"});
  ASSERT_TRUE(host);
  EXPECT_EQ(host->service, "https://127.0.0.1:8443/v2");
  EXPECT_EQ(host->token, "abc");
  // Must be an assertion that stops the test, since the refusal is dereferenced next.
  ASSERT_TRUE(host->serviceRefusal);
  EXPECT_EQ(host->serviceRefusal->kind, ErrorKind::kRefusedCall);
  // The message quotes the target and then the address derived from it. They are the same here
  // because a numeric host is not renamed.
  EXPECT_EQ(host->serviceRefusal->message,
            "The Target \"https://127.0.0.1:8443/v2\" cannot be used: the service address "
            "\"https://127.0.0.1:8443/v2\" derived from it must name a host alone, without a port or a path.");
}

}  // namespace
}  // namespace qc
