#include "commands/service_call.h"

#include <algorithm>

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

std::string NameSegmentOrFail(const std::string& name) {
  Result<std::string> segment = NameSegment(name);
  if (segment.error) throw CommandFailure::Failed(segment.error->message);
  return segment.value;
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

HttpResponse SendOrFail(const CommandContext& ctx, const ServiceCall& call) {
  // What was printed so far is seen while the request waits for its answer; output that cannot
  // be written ends the command before the request goes out.
  FlushStdout();
  RefuseChangeThatCannotBeTold(call);
  Result<HttpResponse> sent = ctx.service->Send(call);
  if (sent.error) throw CommandFailure::Failed(sent.error->message);
  return std::move(sent.value);
}

HttpResponse CallService(const CommandContext& ctx, const std::string& method, const std::string& resourcePath,
                         int successCode, const Refusal& refusal, const BodyStream& stream) {
  ServiceCall call = LoginCall(ctx.host, method, resourcePath);
  call.stream = stream;
  HttpResponse response = SendOrFail(ctx, call);
  if (response.code == successCode) return response;
  if (response.code == 401) throw LoginExpired();
  if (std::find(refusal.codes.begin(), refusal.codes.end(), response.code) != refusal.codes.end()) {
    throw CommandFailure::Failed(refusal.message);
  }
  throw BodyFailure(response);
}

}  // namespace qc
