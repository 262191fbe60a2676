/*
 * Reads the kernel's present view of a socket: a poll with a zero timeout and a peek for the
 * peer's shutdown, getsockname for the local port.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "transport/socket_state.h"

namespace qc {

bool PeerHasClosed(curl_socket_t socket) {
  pollfd watched{socket, POLLIN | POLLRDHUP, 0};
  if (::poll(&watched, 1, 0) <= 0) return false;
  // Tested before the peek, because POLLRDHUP tells of the peer's shutdown even while unread bytes
  // would make recv return 1.
  if (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
  // Readable without a shutdown seen: an end of stream still reads as 0 bytes.
  char byte;
  return (watched.revents & POLLIN) && ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

int LocalPort(curl_socket_t socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  // The port is stored in network byte order: bytes 0x1F 0x90 give 8080.
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

}  // namespace qc
