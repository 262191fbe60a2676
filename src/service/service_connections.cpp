/*
 * Gives every request of a run the same pool, and sends it through an exchange opened ahead for an
 * equal request when a fresh one is unclaimed. One mutex guards the exchanges and the remembered
 * settings across threads; it is let go before a request travels.
 */
#include "service/service_connections.h"

#include <utility>

#include "transport/connection_pool.h"

namespace qc {

ServiceConnections::ServiceConnections() : pool_(std::make_unique<ConnectionPool>()) {}

ServiceConnections::~ServiceConnections() { CloseUnclaimed(); }

void ServiceConnections::OpenAhead(HttpRequest request) {
  request.pool = pool_.get();
  auto exchange = std::make_unique<ExchangeAhead>(std::move(request));
  std::lock_guard<std::mutex> lock(mutex_);
  ahead_.push_back({std::move(exchange), false});
}

Result<HttpResponse> ServiceConnections::Send(HttpRequest request) {
  request.pool = pool_.get();
  ExchangeAhead* claimed = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Ahead& ahead : ahead_) {
      if (ahead.claimed || !ahead.exchange->Matches(request)) continue;
      // Claimed once: with one exchange held and two equal requests, the second goes out through
      // the pool.
      ahead.claimed = true;
      // Stays valid after the lock is let go: entries are never removed, and growth of the list
      // moves only their owning pointers.
      claimed = ahead.exchange.get();
      break;
    }
  }
  if (claimed && claimed->Fresh()) {
    Result<HttpResponse> held = claimed->Send();
    // The server dropped the connection while the request waited on it; nothing was sent, so
    // the request goes once more over a new connection.
    if (!held.error || held.error->kind != ErrorKind::kStaleConnection) return held;
    return SendHttp(request);
  }
  if (claimed) claimed->Close();
  return SendHttp(request);
}

void ServiceConnections::RememberConnection(const HttpRequest& connection) {
  HttpRequest settings = connection;
  settings.method.clear();
  settings.url.clear();
  settings.headers.clear();
  settings.body.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  // A key already present keeps its first settings.
  known_.emplace(settings.poolKey, std::move(settings));
}

std::optional<HttpRequest> ServiceConnections::KnownConnection(const std::string& poolKey) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = known_.find(poolKey);
  if (it == known_.end()) return std::nullopt;
  return it->second;
}

void ServiceConnections::CloseUnclaimed() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A claimed exchange may be mid-request on another thread, so it is left alone.
  for (Ahead& ahead : ahead_)
    if (!ahead.claimed) ahead.exchange->Close();
}

}  // namespace qc
