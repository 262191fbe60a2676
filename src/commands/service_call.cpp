#include "commands/service_call.h"

#include <algorithm>

#include "commands/command_failures.h"
#include "service/address.h"
#include "support/url.h"

namespace qc {

std::string ServiceUrl(const CommandContext& ctx, const std::string& resourcePath) {
  return ApiUrl(ctx.host.service, resourcePath);
}

std::string NameSegmentOrFail(const std::string& name) {
  Result<std::string> segment = NameSegment(name);
  if (segment.error) throw CommandFailure::Failed(segment.error->message);
  return std::move(segment.value);
}

Headers LoginHeaders(const CommandContext& ctx) {
  Headers headers;
  if (!ctx.host.token.empty()) headers.emplace_back("X-Auth-Token", ctx.host.token);
  if (!ctx.host.spaceId.empty()) headers.emplace_back("X-Auth-Project-Id", ctx.host.spaceId);
  return headers;
}

HttpResponse SendOrFail(const CommandContext& ctx, const ServiceCall& call) {
  Result<HttpResponse> sent = ctx.service->Send(call);
  if (sent.error) throw CommandFailure::Failed(sent.error->message);
  return std::move(sent.value);
}

HttpResponse CallService(const CommandContext& ctx, const std::string& method, const std::string& resourcePath,
                         int successCode, const Refusal& refusal, const BodyStream& stream) {
  ServiceCall call;
  call.method = method;
  call.url = ServiceUrl(ctx, resourcePath);
  call.headers = LoginHeaders(ctx);
  call.secretHeaders = {"X-Auth-Token"};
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
