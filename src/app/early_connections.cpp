#include "app/early_connections.h"

#include <exception>
#include <optional>
#include <vector>

#include "config/cf_config.h"
#include "config/locations.h"
#include "service/address.h"
#include "service/service_client.h"
#include "service/service_connections.h"

namespace qc {
namespace {

// The host values as the dispatcher will read them once the login checks pass; nothing when
// those checks would fail. The e-mail address is not read ahead.
std::optional<HostValues> hostValuesAhead() {
  const std::optional<CfConfigData> cf = PeekCfConfig(CfConfigFilePath());
  if (!cf || cf->Target.empty() || cf->ApiVersion.empty() || cf->AccessToken.size() < 7) return std::nullopt;
  HostValues host;
  const HostAddresses addresses = AddressesFromEndpoint(cf->Target);
  // An address that cannot be used is refused when the command gets to it; nothing is opened.
  if (CheckServiceAddress(addresses.service, cf->Target).error) return std::nullopt;
  host.cfApi = addresses.cfApi;
  host.service = addresses.service;
  host.token = cf->AccessToken.substr(7);
  host.orgId = cf->OrganizationFields.Guid;
  host.orgName = cf->OrganizationFields.Name;
  host.spaceId = cf->SpaceFields.Guid;
  host.spaceName = cf->SpaceFields.Name;
  host.apiVersion = cf->ApiVersion;
  return host;
}

}  // namespace

void OpenExpectedConnections(const CommandEntry& entry, Args args, ServiceConnections& connections,
                             Printer& trace) {
  if (!entry.expectedCalls || !entry.needs.login) return;
  try {
    if (args.size() >= 2 && (args[1] == "-v" || args[1] == "--verbose")) args.erase(args.begin() + 1);
    const std::optional<HostValues> host = hostValuesAhead();
    if (!host) return;
    std::vector<ServiceCall> withCertificates, withTrustedRoots;
    for (ExpectedCall& expected : entry.expectedCalls(args, *host))
      (expected.trustedRoots ? withTrustedRoots : withCertificates).push_back(std::move(expected.call));
    const ServiceClient client(CertDirectory(host->service), trace, &connections);
    client.OpenAheadWithTrustedRoots(withTrustedRoots);
    client.OpenAhead(withCertificates);
  } catch (const std::exception&) {
    // Whatever failed here fails again where the command gets to it, and is reported there.
  }
}

}  // namespace qc
