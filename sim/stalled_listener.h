// A listener whose connections never come to stand: it is never accepted from, and its
// backlog is kept full by connections of its own, so the system drops every new connection's
// first packet and the client waits in the TCP handshake. Tests point a client at it to see
// the client's connect limit end the wait.
#pragma once

#include <string>
#include <vector>

namespace qc::sim {

class StalledListener {
 public:
  StalledListener() = default;
  ~StalledListener();
  StalledListener(const StalledListener&) = delete;
  StalledListener& operator=(const StalledListener&) = delete;

  // Listens on address:port and fills the backlog; false with `error` set when it cannot.
  bool Open(const std::string& address, int port, std::string& error);

 private:
  std::vector<int> fds_;
};

}  // namespace qc::sim
