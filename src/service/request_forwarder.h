// Where the requests of a run may be handed on instead of going out on the run's own
// connections: a forwarder tries each request made with a client certificate set, and the
// request goes direct when the forwarder did not take it. A forwarder takes a request only as a
// whole: once it has, its result is the request's result, and the request is never sent again.
#pragma once

#include <optional>
#include <string>

#include "support/error.h"
#include "transport/http_client.h"

namespace qc {

struct Forwarded {
  // Set when the request was handed on: the reply, or why the exchange failed after that.
  std::optional<Result<HttpResponse>> result;
  // For the trace: where the request went and why ("through the agent ...", "direct: ...").
  std::string note;
};

class RequestForwarder {
 public:
  virtual ~RequestForwarder() = default;
  // Hands on `request` (its poolKey names the client certificate set read from `certDir`), or
  // says why it goes direct.
  virtual Forwarded Forward(const std::string& certDir, const HttpRequest& request) = 0;
  // Whether requests of that set would be handed on now: connections opened ahead for them
  // would go unused.
  virtual bool Ready(const std::string& certDir, const std::string& poolKey) = 0;
};

}  // namespace qc
