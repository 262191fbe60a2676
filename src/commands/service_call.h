// The service calls of the commands: the API's URLs and paths, the login headers, the one way
// every request is sent and its reply checked (success codes, 401 as an expired login, a
// refusal message of the command's own, any other status with the reply body), and the frame
// that sends a sub-command's declared request and plans its connection ahead.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"
#include "support/failure.h"
#include "transport/http_client.h"

namespace qc {

// The URL of a resource of the service's API.
std::string ServiceUrl(const CommandContext& ctx, const std::string& resourcePath);
std::string ServiceUrl(const HostValues& host, const std::string& resourcePath);

// `resource`, "/", the name as one path segment (NameSegment), then `after`; or why the name
// cannot be one.
Result<std::string> ResourcePath(std::string_view resource, const std::string& name, std::string_view after = "");
// The same; a name that cannot be one ends the command before anything is sent.
std::string ResourcePathOrFail(std::string_view resource, const std::string& name, std::string_view after = "");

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

// What a reply must be for the command to go on.
struct Reply {
  std::vector<int> success;
  Refusal refusal = {};
  // 401 ends the command as the expired login. Off for calls the service knows by the client
  // certificate alone: their 401 shows its body like any other status.
  bool unauthorizedIsLogin = true;
  // A key pair that cannot be loaded is reported on two plain lines, without "FAILED".
  bool keyPairOnPlainLines = false;
};

// The failure a reply that is not a success ends the command with: 401 as the expired login
// (unauthorizedIsLogin), a refusal's codes with its message, any other status with the reply
// body.
std::optional<CommandFailure> ReplyFailure(const HttpResponse& response, const Reply& reply);

// How every request of a command is sent. What was printed so far is flushed, so it is seen
// while the request waits, and output that cannot be written ends the command before a change
// goes out (RefuseChangeThatCannotBeTold). A call that never reached the service ends the
// command with its error; a reply that is not a success ends it as ReplyFailure says.
HttpResponse SendOrFail(const CommandContext& ctx, const ServiceCall& call, const Reply& reply);

// Sends `method` to the resource path (already percent-encoded where it holds user names) with
// the login headers (SendOrFail). A `stream` gets the body of the statuses it wants as it
// arrives (the response's body then stays empty).
HttpResponse CallService(const CommandContext& ctx, const std::string& method, const std::string& resourcePath,
                         int successCode, const Refusal& refusal = {}, const BodyStream& stream = {});

// The call of a sub-command's declared request for a command line, or why the command line
// cannot make one.
Result<ServiceCall> DeclaredCall(const ServiceRequest& request, const Args& args, const HostValues& host);

// Runs a sub-command: its handler, or its declared request (sent with CallService's policy; a
// command line that cannot make the call ends the command with the reason) and then what
// shows the reply.
void RunSubCommand(CommandContext& ctx, const SubCommand& sub);

// The requests a command line is expected to send first (ExpectedCall): its sub-command's
// declared request, or what a command without sub-commands plans itself. None when unsure.
std::vector<ExpectedCall> PlannedCalls(const CommandEntry& entry, const Args& args, const HostValues& host);

}  // namespace qc
