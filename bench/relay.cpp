// A TCP relay on loopback that makes a link look far away: every byte is held for half the
// round-trip time in each direction, and the first bytes a client sends on a new connection
// are held one round trip longer, the price of the TCP handshake that loopback makes free.
// Used by bench/wan between the programs measured and qc-sim; it never listens or connects
// anywhere but 127.0.0.1.
//
//   relay LISTEN_PORT TARGET_PORT RTT_MS
//
// Prints "ready" once it listens; runs until killed. Single-threaded: one poll loop moves the
// bytes of every connection when they are due.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Bytes read from one side and the time they may be written to the other; `end` marks the
// reader's end of stream, passed on as a half close.
struct Chunk {
  Clock::time_point due;
  std::string bytes;
  bool end = false;
};

// One direction of a connection.
struct Direction {
  int from = -1, to = -1;
  std::deque<Chunk> queue;
  size_t queued = 0;
  bool readDone = false;   // no more reading from `from`
  bool writeDone = false;  // the end was passed on
  bool firstByte = true;   // nothing read yet
  Clock::time_point lastDue{};
};

struct Connection {
  Direction up, down;  // client to server, server to client
  bool broken = false;
};

constexpr size_t kMaxQueued = 8 << 20;  // stop reading a side that runs this far ahead

Ms oneWay{0}, roundTrip{0};

void noDelay(int fd) {
  int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Reads what `d.from` has and queues it with its due time; an extra round trip on the first
// bytes of a client.
void readSide(Direction& d, bool isUp, Connection& c) {
  char buffer[65536];
  ssize_t n = ::read(d.from, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  Clock::time_point due = Clock::now() + oneWay;
  if (n > 0 && isUp && d.firstByte) due += roundTrip;
  due = std::max(due, d.lastDue);  // bytes never overtake each other
  d.lastDue = due;
  if (n < 0) c.broken = true;
  if (n <= 0) {
    d.readDone = true;
    d.queue.push_back({due, "", true});
    return;
  }
  d.firstByte = false;
  d.queue.push_back({due, std::string(buffer, static_cast<size_t>(n)), false});
  d.queued += static_cast<size_t>(n);
}

// Writes the chunks that are due; false when the other side is gone.
bool writeDue(Direction& d, Clock::time_point now) {
  while (!d.queue.empty() && d.queue.front().due <= now) {
    Chunk& head = d.queue.front();
    if (head.end) {
      ::shutdown(d.to, SHUT_WR);
      d.writeDone = true;
      d.queue.pop_front();
      continue;
    }
    // Not write(): a peer that has closed would end the relay with SIGPIPE, where it should only
    // end that connection.
    ssize_t n = ::send(d.to, head.bytes.data(), head.bytes.size(), MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    d.queued -= static_cast<size_t>(n);
    head.bytes.erase(0, static_cast<size_t>(n));
    if (!head.bytes.empty()) return true;
    d.queue.pop_front();
  }
  return true;
}

bool finished(const Connection& c) { return c.broken || (c.up.writeDone && c.down.writeDone); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: relay LISTEN_PORT TARGET_PORT RTT_MS\n");
    return 2;
  }
  const int listenPort = std::atoi(argv[1]), targetPort = std::atoi(argv[2]);
  roundTrip = Ms(std::atol(argv[3]));
  oneWay = roundTrip / 2;

  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in at = loopback(listenPort);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener, 128) != 0) {
    std::fprintf(stderr, "relay: cannot listen on 127.0.0.1:%d: %s\n", listenPort, std::strerror(errno));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  std::list<Connection> connections;
  for (;;) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    std::vector<std::pair<Connection*, bool>> owners{{nullptr, false}};  // which side each entry reads
    Clock::time_point now = Clock::now();
    Clock::time_point next = now + Ms(1000);
    for (Connection& c : connections) {
      for (auto [d, isUp] : {std::pair{&c.up, true}, std::pair{&c.down, false}}) {
        short events = 0;
        if (!d->readDone && d->queued < kMaxQueued) events |= POLLIN;
        if (!d->queue.empty()) {
          if (d->queue.front().due <= now) events |= POLLOUT;
          else next = std::min(next, d->queue.front().due);
        }
        // POLLIN on `from`, POLLOUT on `to`: two entries when both are wanted.
        if (events & POLLIN) {
          fds.push_back({d->from, POLLIN, 0});
          owners.push_back({&c, isUp});
        }
        if (events & POLLOUT) {
          fds.push_back({d->to, POLLOUT, 0});
          owners.push_back({&c, isUp});
        }
      }
    }
    int wait = static_cast<int>(std::chrono::ceil<Ms>(next - now).count());
    if (::poll(fds.data(), fds.size(), std::max(wait, 0)) < 0 && errno != EINTR) return 1;

    if (fds[0].revents & POLLIN) {
      int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target = loopback(targetPort);
        if (::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
          ::close(server);
          ::close(client);
        } else {
          noDelay(client);
          noDelay(server);
          Connection& c = connections.emplace_back();
          c.up.from = c.down.to = client;
          c.up.to = c.down.from = server;
        }
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto [c, isUp] = owners[i];
      Direction& d = isUp ? c->up : c->down;
      if (fds[i].fd == d.from && !d.readDone) readSide(d, isUp, *c);
    }
    now = Clock::now();
    for (auto it = connections.begin(); it != connections.end();) {
      if (!writeDue(it->up, now) || !writeDue(it->down, now)) it->broken = true;
      if (finished(*it)) {
        ::close(it->up.from);
        ::close(it->up.to);
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }
}
