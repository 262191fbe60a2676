// The most recent requests the simulator answered (method, path, query, headers, body,
// status), kept in memory for tests that check what a command sent. Reachable only through
// the loopback admin interface.
#pragma once

#include <httplib.h>

#include <deque>
#include <mutex>
#include <string>

#include "state.h"

namespace qc::sim {

class RequestLog {
 public:
  explicit RequestLog(bool echo) : echo_(echo) {}
  void Add(const std::string& port, const httplib::Request& req, const httplib::Response& res);
  Json List();
  void Clear();

 private:
  static constexpr size_t kKeep = 500;
  std::mutex mu_;
  std::deque<Json> entries_;
  bool echo_;
};

}  // namespace qc::sim
