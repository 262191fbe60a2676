// A request whose connection is opened ahead of time: a thread of its own makes the connection
// (TCP, TLS) and holds the request back until it is claimed by an equal request, which lets
// it go and takes its result, or until it is closed unused, which ends it unsent.
#pragma once

#include <thread>

#include "support/error.h"
#include "transport/http_client.h"
#include "transport/transfer_gate.h"

namespace qc {

class ExchangeAhead {
 public:
  // Starts at once; `request` names the pool its connection is kept in afterwards.
  explicit ExchangeAhead(HttpRequest request);
  ~ExchangeAhead();  // closes it when unused and waits for its thread
  ExchangeAhead(const ExchangeAhead&) = delete;
  ExchangeAhead& operator=(const ExchangeAhead&) = delete;

  // Whether `request` is the request held here: the same pool key, method, URL, headers and
  // body.
  bool Matches(const HttpRequest& request) const;
  // False once the connection has been held longer than a server waits for a first request.
  bool Fresh() const;
  // Lets the request go and waits for its result. Once.
  Result<HttpResponse> Send();
  // Ends it unsent (a connection still being made is dropped at once).
  void Close();

 private:
  HttpRequest request_;
  TransferGate gate_;
  Result<HttpResponse> result_;
  std::thread thread_;
};

}  // namespace qc
