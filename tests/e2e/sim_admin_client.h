// The plain-HTTP exchange with the simulator's admin port on loopback, by which tests inject
// faults and seed state.
#pragma once

#include <string>

namespace e2e {

struct HttpReply {
  int status = 0;
  std::string body;
};

// A minimal HTTP/1.1 exchange with 127.0.0.1:`port`: one request with a JSON `body`, the
// connection closed after the reply; a chunked reply is put together. Throws
// std::runtime_error when the port cannot be reached or the reply is not HTTP.
HttpReply HttpLoopback(int port, const std::string& method, const std::string& path, const std::string& body);

}  // namespace e2e
