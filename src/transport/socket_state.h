// Whether the peer of a connected socket has closed its side: a connection that waited between
// being made and being used may have been dropped by the server meanwhile, and a request sent
// over it would get no answer. One implementation per platform (socket_state_posix.cpp and
// socket_state_win32.cpp).
#pragma once

#include <curl/curl.h>

namespace qc {

// True when the peer has shut the connection (end of stream, reset or a socket error), seen
// without waiting and without taking any byte from the socket.
bool PeerHasClosed(curl_socket_t socket);

// The local port the socket is bound to; 0 when it has none or is not a socket.
int LocalPort(curl_socket_t socket);

}  // namespace qc
