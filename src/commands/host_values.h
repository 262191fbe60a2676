// The host values of the logged-in user, made in one place from the host's login record: by
// the dispatcher once the login checks have passed, and ahead of time for the connections
// opened while "cf -v" runs.
#pragma once

#include <optional>
#include <string>

#include "commands/command.h"

namespace qc {

// What the host values are made of, as the host's login record holds it.
struct HostLogin {
  std::string target;       // the Cloud Foundry API endpoint
  std::string accessToken;  // led by its type word and a blank ("bearer ")
  std::string orgId, orgName, spaceId, spaceName;
};

// The host values of `login`: the token without its type word, and the addresses the target
// gives. A service address that cannot be used is kept with the reason in `serviceRefusal`
// (kind kRefusedCall). Nothing when the access token is too short to hold its type word.
std::optional<HostValues> HostValuesOf(const HostLogin& login);

}  // namespace qc
