// The connections of one run of the plug-in: requests opened ahead (while the Cloud Foundry
// CLI check runs, before any request may be sent), and the connections kept open between
// requests so that a later request to the same host with the same identity reuses one.
// Every request keeps its own result, failure and trace; only the connection is shared.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "service/exchange_ahead.h"
#include "support/error.h"
#include "transport/http_client.h"

namespace qc {

class ConnectionPool;
class RequestForwarder;

class ServiceConnections {
 public:
  ServiceConnections();
  // Closes the requests opened ahead and never claimed, then every kept connection.
  ~ServiceConnections();
  ServiceConnections(const ServiceConnections&) = delete;
  ServiceConnections& operator=(const ServiceConnections&) = delete;

  // Opens the connection of `request` now; the request is sent only when Send is given an
  // equal one. `request.poolKey` names its identity.
  void OpenAhead(HttpRequest request);
  // Sends `request`: over its connection opened ahead when there is one (still fresh), else
  // over a kept connection of the same key where one is free, else a new one.
  Result<HttpResponse> Send(HttpRequest request);
  // Closes the requests opened ahead that no request claimed.
  void CloseUnclaimed();

  // Connection settings (identity decoded and checked) kept by their pool key, so that a later
  // request with the same stored bytes need not decode them again.
  void RememberConnection(const HttpRequest& connection);
  std::optional<HttpRequest> KnownConnection(const std::string& poolKey);
  // Held while a request's stored identity is read, decoded and remembered, so that requests
  // that start together decode the same bytes once: the first decodes them while the others
  // wait, and they find them remembered.
  std::unique_lock<std::mutex> IdentityCheck() { return std::unique_lock<std::mutex>(identityMutex_); }

  // Where requests made with a client certificate set are tried first (none: all go direct).
  void SetForwarder(RequestForwarder* forwarder) { forwarder_ = forwarder; }
  RequestForwarder* forwarder() const { return forwarder_; }

 private:
  struct Ahead {
    std::unique_ptr<ExchangeAhead> exchange;
    bool claimed = false;
  };
  // Declared before `ahead_`: the exchanges give their connections back to it as they end.
  // Held by pointer so that users of this header see nothing of libcurl's.
  std::unique_ptr<ConnectionPool> pool_;
  std::mutex mutex_;
  std::mutex identityMutex_;
  std::vector<Ahead> ahead_;
  std::map<std::string, HttpRequest> known_;
  RequestForwarder* forwarder_ = nullptr;
};

}  // namespace qc
