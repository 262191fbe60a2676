#include "app/early_connections.h"

#include <exception>
#include <optional>
#include <vector>

#include "commands/host_values.h"
#include "commands/service_call.h"
#include "config/cf_config.h"
#include "config/locations.h"
#include "service/service_client.h"
#include "service/service_connections.h"

namespace qc {
namespace {

// The host values as the dispatcher will read them once the login checks pass; nothing when
// those checks (an endpoint and its API version, a login) would fail or the stored token
// cannot be one.
std::optional<HostValues> hostValuesAhead() {
  const std::optional<CfConfigData> cf = PeekCfConfig(CfConfigFilePath());
  if (!cf || cf->Target.empty() || cf->ApiVersion.empty()) return std::nullopt;
  std::optional<HostValues> host = HostValuesOf({.target = cf->Target,
                                                 .accessToken = cf->AccessToken,
                                                 .orgId = cf->OrganizationFields.Guid,
                                                 .orgName = cf->OrganizationFields.Name,
                                                 .spaceId = cf->SpaceFields.Guid,
                                                 .spaceName = cf->SpaceFields.Name});
  // An address that cannot be used is refused when the command gets to it; nothing is opened.
  if (host && host->serviceRefusal) return std::nullopt;
  return host;
}

}  // namespace

void OpenExpectedConnections(const CommandEntry& entry, const Args& args, ServiceConnections& connections,
                             Printer& trace) {
  if (!entry.needs.login) return;
  try {
    const std::optional<HostValues> host = hostValuesAhead();
    if (!host) return;
    std::vector<ServiceCall> withCertificates, withTrustedRoots;
    for (ExpectedCall& expected : PlannedCalls(entry, args, *host))
      (expected.trustedRoots ? withTrustedRoots : withCertificates).push_back(std::move(expected.call));
    const ServiceClient client(CertDirectory(host->service), trace, &connections);
    client.OpenAheadWithTrustedRoots(withTrustedRoots);
    client.OpenAhead(withCertificates);
  } catch (const std::exception&) {
    // Whatever failed here fails again where the command gets to it, and is reported there.
  }
}

}  // namespace qc
