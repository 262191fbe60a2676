/*
 * Builds, sends and checks the service calls of commands. LoginCall joins a resource path with the
 * host's URL and login headers; SendOrFail sends the call and judges the status through
 * ReplyFailure. Failures in building a path travel as Result values until a caller throws them as
 * CommandFailure, which lets PlannedCalls build the same call as RunSubCommand and simply drop an
 * error. No state is kept here between calls: everything comes from the context, the host values
 * and the arguments.
 */
#include "commands/service_call.h"

#include <algorithm>
#include <utility>

#include "commands/command_failures.h"
#include "service/address.h"
#include "support/url.h"
#include "terminal/console.h"

namespace qc {

std::string ServiceUrl(const CommandContext& ctx, const std::string& resourcePath) {
  return ServiceUrl(ctx.host, resourcePath);
}

std::string ServiceUrl(const HostValues& host, const std::string& resourcePath) {
  return ApiUrl(host.service, resourcePath);
}

// Only the name goes through NameSegment; the other two parts are copied unchanged, so they must
// already be valid in a URL. "/containers", "abc" and "/logs" give "/containers/abc/logs".
Result<std::string> ResourcePath(std::string_view resource, const std::string& name, std::string_view after) {
  Result<std::string> segment = NameSegment(name);
  if (segment.error) return segment;
  std::string path(resource);
  path += '/';
  path += segment.value;
  path += after;
  return {std::move(path), std::nullopt};
}

std::string ResourcePathOrFail(std::string_view resource, const std::string& name, std::string_view after) {
  Result<std::string> path = ResourcePath(resource, name, after);
  if (path.error) throw CommandFailure::Failed(path.error->message);
  return std::move(path.value);
}

Headers JsonHeaders() { return {{"Accept", "application/json"}, {"Content-Type", "application/json"}}; }

Headers LoginHeaders(const CommandContext& ctx) { return LoginHeaders(ctx.host); }

Headers LoginHeaders(const HostValues& host) {
  Headers headers;
  if (!host.token.empty()) headers.emplace_back("X-Auth-Token", host.token);
  if (!host.spaceId.empty()) headers.emplace_back("X-Auth-Project-Id", host.spaceId);
  return headers;
}

ServiceCall LoginCall(const HostValues& host, const std::string& method, const std::string& resourcePath) {
  ServiceCall call;
  call.method = method;
  call.url = ServiceUrl(host, resourcePath);
  call.headers = LoginHeaders(host);
  call.secretHeaders = {"X-Auth-Token"};
  return call;
}

void RefuseChangeThatCannotBeTold(const ServiceCall& call) {
  if (call.method != "GET" && call.method != "HEAD") FailIfStdoutRefusesWrites();
}

// The order of the tests decides: a listed success wins over everything, and a refusal that lists
// 401 takes effect only when unauthorizedIsLogin is off. With the codes 400 and 404 refused, a 404
// gives the refusal's message and a 500 goes to BodyFailure.
std::optional<CommandFailure> ReplyFailure(const HttpResponse& response, const Reply& reply) {
  if (std::find(reply.success.begin(), reply.success.end(), response.code) != reply.success.end()) {
    return std::nullopt;
  }
  if (response.code == 401 && reply.unauthorizedIsLogin) return LoginExpired();
  const std::vector<int>& refused = reply.refusal.codes;
  if (std::find(refused.begin(), refused.end(), response.code) != refused.end()) {
    return CommandFailure::Failed(reply.refusal.message);
  }
  return BodyFailure(response);
}

HttpResponse SendOrFail(const CommandContext& ctx, const ServiceCall& call, const Reply& reply) {
  FlushStdout();
  RefuseChangeThatCannotBeTold(call);
  Result<HttpResponse> sent = ctx.service->Send(call);
  // The cause is read without a test, so an error of kind kKeyPair has to carry one.
  if (sent.error && sent.error->kind == ErrorKind::kKeyPair && reply.keyPairOnPlainLines) {
    throw CommandFailure::Message("Error loading client key pair\n" + sent.error->cause->message);
  }
  if (sent.error) throw CommandFailure::Failed(sent.error->message);
  if (std::optional<CommandFailure> failure = ReplyFailure(sent.value, reply)) throw *failure;
  // The move is needed because a member of a local is returned, which would otherwise be copied,
  // body included.
  return std::move(sent.value);
}

HttpResponse CallService(const CommandContext& ctx, const std::string& method, const std::string& resourcePath,
                         int successCode, const Refusal& refusal, const BodyStream& stream) {
  ServiceCall call = LoginCall(ctx.host, method, resourcePath);
  call.stream = stream;
  return SendOrFail(ctx, call, {.success = {successCode}, .refusal = refusal});
}

Result<ServiceCall> DeclaredCall(const ServiceRequest& request, const Args& args, const HostValues& host) {
  Result<std::string> path = request.path(args);
  if (path.error) return {{}, path.error};
  return {LoginCall(host, request.method, path.value), std::nullopt};
}

void RunSubCommand(CommandContext& ctx, const SubCommand& sub) {
  // A sub-command without a request must have a handler, and one with a request must have
  // showReply, since each is called untested.
  if (!sub.request) return sub.handler(ctx);
  const ServiceRequest& request = *sub.request;
  Result<ServiceCall> call = DeclaredCall(request, ctx.args, ctx.host);
  if (call.error) throw CommandFailure::Failed(call.error->message);
  // A request without a refusal function gets an empty Refusal, so its unlisted statuses fall
  // through to BodyFailure.
  const Reply reply{.success = {request.success}, .refusal = request.refusal ? request.refusal(ctx.args) : Refusal{}};
  const HttpResponse response = SendOrFail(ctx, call.value, reply);
  sub.showReply(ctx, response);
}

std::vector<ExpectedCall> PlannedCalls(const CommandEntry& entry, const Args& args, const HostValues& host) {
  if (entry.subcommands.empty())
    return entry.expectedCalls ? entry.expectedCalls(args, host) : std::vector<ExpectedCall>{};
  const SubCommand* sub = entry.subcommandFor(args);
  // A command line that shows a usage, or whose call cannot be made, sends nothing.
  if (!sub || !sub->request || !sub->accepts(args.size())) return {};
  // Uses the same builder as RunSubCommand, so the planned call matches the one sent later for the
  // same arguments and host.
  Result<ServiceCall> call = DeclaredCall(*sub->request, args, host);
  if (call.error) return {};
  return {{std::move(call.value)}};
}

}  // namespace qc
