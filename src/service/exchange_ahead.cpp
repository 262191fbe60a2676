#include "service/exchange_ahead.h"

#include <chrono>

namespace qc {
namespace {

// Servers close a new connection that has not sent its first request within a few seconds
// (the simulator after 2 s); a connection held longer than this is not used.
constexpr std::chrono::milliseconds kHeldAtMost{1000};

}  // namespace

ExchangeAhead::ExchangeAhead(HttpRequest request) : request_(std::move(request)) {
  request_.gate = &gate_;
  thread_ = std::thread([this] { result_ = SendHttp(request_); });
}

ExchangeAhead::~ExchangeAhead() {
  Close();
  if (thread_.joinable()) thread_.join();
}

bool ExchangeAhead::Matches(const HttpRequest& request) const {
  // A reply handed on as it arrives goes to its caller's writer: such a request is never held.
  if (request.stream.wants || request_.stream.wants) return false;
  return request.poolKey == request_.poolKey && request.method == request_.method && request.url == request_.url &&
         request.headers == request_.headers && request.body == request_.body;
}

bool ExchangeAhead::Fresh() const {
  const auto since = gate_.WaitingSince();
  return !since || TransferGate::Clock::now() - *since <= kHeldAtMost;
}

Result<HttpResponse> ExchangeAhead::Send() {
  gate_.Open();
  thread_.join();
  return std::move(result_);
}

void ExchangeAhead::Close() { gate_.Close(); }

}  // namespace qc
