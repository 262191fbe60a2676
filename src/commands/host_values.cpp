/*
 * Turns a login record into host values, keeping an unusable service address together with its
 * refusal instead of failing.
 */
#include "commands/host_values.h"

#include "service/address.h"
#include "service/service_client.h"

namespace qc {
namespace {

// The length of the token's type word and the blank after it ("bearer ").
constexpr size_t kTokenTypeLength = 7;

}  // namespace

std::optional<HostValues> HostValuesOf(const HostLogin& login) {
  // This guard keeps substr below in range; a token of exactly 7 characters passes and leaves an
  // empty one.
  if (login.accessToken.size() < kTokenTypeLength) return std::nullopt;
  HostValues host;
  const HostAddresses addresses = AddressesFromEndpoint(login.target);
  host.cfApi = addresses.cfApi;
  host.service = addresses.service;
  if (Result<ServiceAddress> checked = CheckServiceAddress(host.service, login.target); checked.error) {
    host.serviceRefusal = Error(checked.error->message, ErrorKind::kRefusedCall);
  }
  // "bearer abc" becomes "abc".
  host.token = login.accessToken.substr(kTokenTypeLength);
  host.orgId = login.orgId;
  host.orgName = login.orgName;
  host.spaceId = login.spaceId;
  host.spaceName = login.spaceName;
  return host;
}

}  // namespace qc
