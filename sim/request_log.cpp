/*
 * Turns each answered request into a JSON entry and keeps the newest 500 in memory, with one mutex
 * guarding the entries for Add, List and Clear.
 */
#include "request_log.h"

#include <cstdio>

namespace qc::sim {

void RequestLog::Add(const std::string& port, const httplib::Request& req, const httplib::Response& res) {
  Json headers = Json::array();
  // Each header becomes a two-element array, so a header sent twice keeps both values, which an
  // object keyed by name would not.
  for (const auto& [name, value] : req.headers) headers.push_back({name, value});
  auto q = req.target.find('?');
  Json entry = {{"port", port},
                {"method", req.method},
                {"path", req.path},
                {"target", req.target},  // as sent, before percent-decoding
                {"query", q == std::string::npos ? "" : req.target.substr(q + 1)},
                {"headers", headers},
                {"body", req.body},
                {"status", res.status},
                // The client's address and port: requests over one connection share it.
                {"connection", req.remote_addr + ":" + std::to_string(req.remote_port)}};
  if (echo_)
    std::fprintf(stderr, "qc-sim: %s %s %s %d\n", port.c_str(), req.method.c_str(), req.path.c_str(), res.status);
  // Taken only now, so that building the entry and printing the line don't hold up other threads.
  std::lock_guard<std::mutex> lock(mu_);
  entries_.push_back(std::move(entry));
  while (entries_.size() > kKeep) entries_.pop_front();
}

Json RequestLog::List() {
  std::lock_guard<std::mutex> lock(mu_);
  Json out = Json::array();
  for (const auto& e : entries_) out.push_back(e);
  return out;
}

void RequestLog::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  entries_.clear();
}

}  // namespace qc::sim
