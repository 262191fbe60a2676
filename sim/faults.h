// Injected faults: chosen requests are answered with a given status and body, delayed, cut
// short, or have their connection dropped or reset; the TLS handshake of new connections can
// be delayed. Installed through the admin interface or --fault, matched by port, method and
// path (handshakes by port), consumed per request or handshake.
#pragma once

#include <httplib.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "state.h"

namespace qc::sim {

struct Fault {
  int id = 0;
  std::string stage = "request";  // "request", or "handshake": the TLS handshake of a new connection
  std::string port;               // "api", "refresh" or "" for both
  std::string method;             // "" for any
  std::string path;               // exact path, or a prefix when it ends in "*" (requests only)
  int status = 0;                 // 0: the real answer (possibly delayed or cut)
  std::string body;
  std::string contentType;
  long delayMs = 0;
  int count = 0;         // times left; 0: until cleared
  long truncateAt = -1;  // bytes of the body sent before the connection is closed
  bool reset = false;    // close with a TCP reset in the middle of the body
  bool drop = false;     // reset the connection before any answer
  long pauseAt = -1;     // bytes of the body sent before a pause of pauseMs, then the rest
  long pauseMs = 0;
  int hits = 0;
  Json toJson() const;
};

class FaultTable {
 public:
  // Parses one fault (a JSON object); returns its id, or 0 with `error` set.
  int Add(const Json& rule, std::string& error);
  void Clear();
  Json List();
  // The fault that applies to this request, counting it as used.
  std::optional<Fault> Take(const std::string& port, const std::string& method, const std::string& path);
  // The handshake fault that applies to a new connection of `port`, counting it as used.
  std::optional<Fault> TakeHandshake(const std::string& port);

 private:
  // Counts a hit of the fault and drops it when its count is used up; under mu_.
  Fault use(std::vector<Fault>::iterator it);

  std::mutex mu_;
  std::vector<Fault> faults_;
  int nextId_ = 1;
};

// What the server does with each request and its reply just before the reply is written.
using BeforeReply = std::function<void(const httplib::Request&, const httplib::Response&)>;

// Installs the fault hooks on a server of `port` ("api" or "refresh"). `beforeReply` sees every
// reply, faulted or not, before it is sent.
void InstallFaultHooks(httplib::Server& server, FaultTable& faults, const std::string& port, BeforeReply beforeReply);

}  // namespace qc::sim
