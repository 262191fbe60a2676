// A one-thread HTTPS server on 127.0.0.1 for tests of the client side: it answers every
// request with the same raw bytes (and, when asked, an endless tail after them) and records
// what it received. It serves one connection at a time: one request each, or with `keepAlive`
// every request the client sends until it hangs up (the raw response must then announce its
// length; each connection gets a thread, and the clients must hang up before the server goes).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "test_pki.h"

namespace qc::testing {

struct ReceivedRequest {
  std::string head;           // request line and headers, up to the empty line
  std::string body;           // as announced by Content-Length
  std::string clientSubject;  // the client certificate's subject, empty without one
};

struct TlsTestServerOptions {
  std::string clientCaPem;  // not empty: a client certificate issued by that CA is required
  int port = 0;             // 0: a free port
  // Not empty: written again and again after the response, until the client hangs up.
  std::string endlessTail;
  // Every request of a connection is answered, until the client hangs up.
  bool keepAlive = false;
  // Not 0: a connection that has sent no byte of a request this long after its handshake is
  // closed by the server, as servers do with idle connections.
  int closeIdleAfterMs = 0;
  // Not 0: the response goes out one byte at a time, this long apart.
  int trickleMs = 0;
};

class TlsTestServer {
 public:
  // `clientCaPem` not empty: a client certificate issued by that CA is required.
  TlsTestServer(const KeyAndCert& serverCert, std::string rawResponse, const std::string& clientCaPem = "");
  TlsTestServer(const KeyAndCert& serverCert, std::string rawResponse, const TlsTestServerOptions& options);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  int port() const;
  std::string url(const std::string& path = "/") const;  // https://127.0.0.1:PORT + path
  std::vector<ReceivedRequest> requests() const;
  int connections() const;  // accepted connections, handshakes that failed included

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qc::testing
