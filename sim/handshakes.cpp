/*
 * Counts the TLS handshakes begun on each port and delays those a fault selects, through OpenSSL's
 * client hello callback that Install sets on a server context.
 */
#include "handshakes.h"

#include <chrono>
#include <thread>

namespace qc::sim {

void Handshakes::Install(SSL_CTX& ctx, const std::string& port) {
  std::lock_guard<std::mutex> lock(mu_);
  counts_.emplace(port, 0);
  // OpenSSL keeps this raw pointer, so the entry, and this object, must outlive the context's
  // handshakes.
  Watched& watched = watched_.emplace_back(Watched{this, port});
  SSL_CTX_set_client_hello_cb(&ctx, onClientHello, &watched);
}

int Handshakes::onClientHello(SSL*, int*, void* arg) {
  auto& watched = *static_cast<Watched*>(arg);
  {
    // The lock ends with this block, before the sleep, so a delayed handshake does not block the
    // others or Counts.
    std::lock_guard<std::mutex> lock(watched.self->mu_);
    ++watched.self->counts_[watched.port];
  }
  // Runs on the connection's worker thread, inside the handshake: the client waits for the
  // server's answer meanwhile.
  if (auto fault = watched.self->faults_.TakeHandshake(watched.port); fault && fault->delayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
  return SSL_CLIENT_HELLO_SUCCESS;
}

Json Handshakes::Counts() {
  std::lock_guard<std::mutex> lock(mu_);
  Json out = Json::object();
  for (const auto& [port, count] : counts_) out[port] = count;
  return out;
}

void Handshakes::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  // Ports are zeroed, not erased, so Counts still lists them.
  for (auto& [port, count] : counts_) count = 0;
}

}  // namespace qc::sim
