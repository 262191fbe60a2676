/*
 * Speaks just enough HTTP/1.1 over a raw loopback socket to carry one request to the simulator's
 * admin port. HttpLoopback opens a new connection for each call, sends the whole request, reads
 * until the peer closes, and only then splits status, headers and body. A chunked body goes
 * through dechunk last. The calls share no state.
 */
#include "sim_admin_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "process_spawn.h"

namespace e2e {
namespace {

// Joins the chunks of a body already received whole. "5\r\nhello\r\n0\r\n\r\n" gives "hello": the
// hexadecimal length 5 ends at offset 1, the data starts at 3, and the next length line is at 10,
// where 0 ends the loop.
std::string dechunk(const std::string& raw) {
  std::string out;
  size_t pos = 0;
  while (pos < raw.size()) {
    size_t eol = raw.find("\r\n", pos);
    if (eol == std::string::npos) break;
    size_t len = std::stoul(raw.substr(pos, eol - pos), nullptr, 16);
    if (len == 0) break;
    out += raw.substr(eol + 2, len);
    pos = eol + 2 + len + 2;
  }
  return out;
}

}  // namespace

HttpReply HttpLoopback(int port, const std::string& method, const std::string& path, const std::string& body) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw SysError("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // Made before ::close, which may change errno.
    auto e = SysError("admin connect to 127.0.0.1:" + std::to_string(port));
    ::close(fd);
    throw e;
  }
  // "Connection: close" is what ends the receive loop below: the reply's own length is not looked
  // at.
  std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                    "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                    body;
  // One send may take only part of the request, so the loop goes on from `sent`.
  for (size_t sent = 0; sent < req.size();) {
    ssize_t w = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (w <= 0) {
      ::close(fd);
      throw SysError("admin send");
    }
    sent += static_cast<size_t>(w);
  }
  std::string raw;
  char buf[16384];
  ssize_t r;
  while ((r = ::recv(fd, buf, sizeof buf, 0)) > 0) raw.append(buf, static_cast<size_t>(r));
  ::close(fd);
  HttpReply reply;
  size_t headEnd = raw.find("\r\n\r\n");
  if (raw.compare(0, 5, "HTTP/") != 0 || headEnd == std::string::npos)
    throw std::runtime_error("admin: malformed reply: " + raw.substr(0, 200));
  reply.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
  std::string head = raw.substr(0, headEnd);
  // Header names are case-insensitive. Only this copy is lowered; the body comes from `raw`.
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  reply.body = raw.substr(headEnd + 4);
  if (head.find("transfer-encoding: chunked") != std::string::npos) reply.body = dechunk(reply.body);
  return reply;
}

}  // namespace e2e
