// The TLS handshakes of the simulator's ports: how many new connections each port has begun a
// handshake on (tests count connections with it), and the handshake delays of the fault table,
// applied before the server answers the client's first message.
#pragma once

#include <openssl/ssl.h>

#include <list>
#include <map>
#include <mutex>
#include <string>

#include "faults.h"
#include "state.h"

namespace qc::sim {

class Handshakes {
 public:
  explicit Handshakes(FaultTable& faults) : faults_(faults) {}
  // Watches the handshakes of a server context of `port` ("api" or "refresh").
  void Install(SSL_CTX& ctx, const std::string& port);
  // {"api": N, "refresh": M}: handshakes begun since the start or the last Clear.
  Json Counts();
  void Clear();

 private:
  struct Watched {
    Handshakes* self;
    std::string port;
  };
  static int onClientHello(SSL* ssl, int* alert, void* arg);

  FaultTable& faults_;
  std::mutex mu_;
  std::list<Watched> watched_;  // stable addresses for the callbacks
  std::map<std::string, long> counts_;
};

}  // namespace qc::sim
