// The service calls of the commands: the API's URLs, the login headers, and the common frame of
// the body-less requests (send, the success code, 401 as an expired login, a refusal message
// of the command's own, any other status with the reply body).
#pragma once

#include <string>
#include <vector>

#include "commands/command.h"
#include "transport/http_client.h"

namespace qc {

// A command's own message for statuses that name a refused action (e.g. ip bind answered
// 400 or 404); tested after the success code and 401.
struct Refusal {
  std::vector<int> codes;
  std::string message;  // finished text, shown after "FAILED"
};

// The URL of a resource of the service's API.
std::string ServiceUrl(const CommandContext& ctx, const std::string& resourcePath);
std::string ServiceUrl(const HostValues& host, const std::string& resourcePath);

// A user's name as one path segment (support/url.h's NameSegment); a name that cannot be one
// ends the command before anything is sent.
std::string NameSegmentOrFail(const std::string& name);

// The headers of a call that sends and expects JSON.
Headers JsonHeaders();

// The token and space headers, each when not empty.
Headers LoginHeaders(const CommandContext& ctx);
Headers LoginHeaders(const HostValues& host);

// The body-less call of CallService: `method` to the resource path with the login headers,
// the token masked in the trace.
ServiceCall LoginCall(const HostValues& host, const std::string& method, const std::string& resourcePath);

// Ends the command with the write failure of standard output before a call that would change
// the service's state (any method but GET and HEAD) when standard output is known to take no
// writes (console.h): the user could not be told what changed.
void RefuseChangeThatCannotBeTold(const ServiceCall& call);

// Sends the call (refusing as above first); a call that never reached the service ends the
// command with its error.
HttpResponse SendOrFail(const CommandContext& ctx, const ServiceCall& call);

// Sends `method` to the resource path (already percent-encoded where it holds user names) with
// the login headers, and returns the response when its status is `successCode`. A `stream`
// gets the body of the statuses it wants as it arrives (the response's body then stays empty).
HttpResponse CallService(const CommandContext& ctx, const std::string& method, const std::string& resourcePath,
                         int successCode, const Refusal& refusal = {}, const BodyStream& stream = {});

}  // namespace qc
