// Requests to the container service with the stored client certificate.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/http_client.h"

namespace qc {

inline constexpr const char* nginx_port = "8443";
inline constexpr const char* Ver_Num = "v3";

// The body-less request: client key pair of the URL's host, server checked against its
// ca.pem, token and space headers when not empty. Fails the command (never returns an error)
// on a key-pair, CA, URL or transport problem; any HTTP status is returned to the caller.
HttpResponse Request(const std::string& url, const std::string& method, const std::string& tok,
                     const std::string& space_id);

// Called instead of the usual "Error on loading client key pair." failure when the client key
// pair cannot be loaded; it receives the load error and must end the command itself.
using KeyPairFailureHandler = std::function<void(const Error& loadError)>;

// The same connection set-up with a JSON body and the caller's own headers. When
// `onKeyPairFailure` is set, a key pair that cannot be loaded is reported through it (the route
// commands print their own two-line message); nothing is sent in either case.
HttpResponse RequestWithBody(const std::string& url, const std::string& method,
                             const std::vector<std::pair<std::string, std::string>>& headers,
                             const std::string& body, const KeyPairFailureHandler& onKeyPairFailure = {});

}  // namespace qc
