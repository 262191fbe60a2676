// Connections kept open between the requests of one process. A request that names a pool and a
// key takes a holder of connections kept under that key (or a new, empty one), is sent over
// one of its connections to the same host where one is free (a new connection otherwise), and
// gives the holder back afterwards with the connection still open. The key says what the
// connections may be used for (the client identity and the servers trusted), so requests with
// different keys never share a connection. Safe to use from several threads; a holder is used
// by one request at a time.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include <curl/curl.h>

namespace qc {

class ConnectionPool {
 public:
  ConnectionPool() = default;
  ~ConnectionPool();  // closes every connection kept
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // A holder kept under `key`, or a new one; nullptr when libcurl cannot be used.
  CURLM* Take(const std::string& key);
  // Keeps the holder and its open connections for the next request with `key`.
  void Give(const std::string& key, CURLM* holder);

 private:
  std::mutex mutex_;
  std::multimap<std::string, CURLM*> idle_;
};

// A new holder of connections (a libcurl multi handle) that keeps a few connections open;
// nullptr when libcurl cannot be used or refuses the setting.
CURLM* NewConnectionHolder();
void CloseConnectionHolder(CURLM* holder);

// Keeps a holder and the transfer in it that were left behind unfinished (a name lookup that
// cannot be cut short may still run in them): they are never used or freed again, and the
// process ends without waiting for them.
void AbandonTransfer(CURLM* holder, CURL* easy);

}  // namespace qc
