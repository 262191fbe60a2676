// The resource paths of the service's API that more than one command uses, each spelled once.
// A request's path starts with one of these (or a path of a single command's own), followed by
// a name as one path segment or a query where the request needs one.
#pragma once

#include <string>

namespace qc {

inline constexpr const char* kGroupsPath = "/containers/groups";           // scaling groups
inline constexpr const char* kAddressesPath = "/containers/floating-ips";  // public IP addresses
inline constexpr const char* kNamespacesPath = "/registry/namespaces";     // the registry's namespace

// Every public address of the space, bound or not.
inline std::string AddressListPath() { return std::string(kAddressesPath) + "?all=true"; }

}  // namespace qc
