/*
 * Polls the socket with a zero timeout and peeks one byte to see whether the peer has ended the
 * stream, and takes the local port from the socket's bound address.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "transport/socket_state.h"

namespace qc {

bool PeerHasClosed(curl_socket_t socket) {
  WSAPOLLFD watched{socket, POLLRDNORM, 0};
  if (::WSAPoll(&watched, 1, 0) <= 0) return false;
  if (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  // Readable: an end of stream reads as 0 bytes (peeked, so nothing is taken).
  char byte;
  // Winsock's recv gets no flag against waiting here, so the POLLRDNORM test must come first: it
  // skips the call when nothing is readable.
  return (watched.revents & POLLRDNORM) && ::recv(socket, &byte, 1, MSG_PEEK) == 0;
}

int LocalPort(curl_socket_t socket) {
  sockaddr_storage address{};
  int length = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

}  // namespace qc
