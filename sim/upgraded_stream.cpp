#include "upgraded_stream.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <cstdint>

namespace qc::sim {
namespace {

// Ends the request's connection once the stream is written: a TLS close, then no more
// reading or writing on the socket. The server library's wait for a next request on the
// connection then ends at once and it closes the socket.
void endConnection(const httplib::Request& req) {
  if (!req.ssl) return;
  // The request holds the connection's TLS state as const; the close alert changes it.
  SSL_shutdown(const_cast<SSL*>(req.ssl));
  int fd = SSL_get_fd(req.ssl);
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace

std::string MultiplexedFrame(int stream, const std::string& text) {
  if (text.empty()) return "";
  std::string out = {static_cast<char>(stream), 0, 0, 0};
  auto n = static_cast<std::uint32_t>(text.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xff));
  return out + text;
}

void ReplyUpgradedStream(Call& c, std::string output, bool tty) {
  c.res.status = 101;
  c.res.set_header("Upgrade", "tcp");
  c.res.set_header("Connection", "Upgrade");
  const httplib::Request* req = &c.req;
  // A provider without a length: the library writes the status line and headers (neither a
  // Content-Length nor a chunked encoding), then exactly what the provider writes.
  c.res.set_content_provider(tty ? "application/vnd.docker.raw-stream" : "application/vnd.docker.multiplexed-stream",
                             [output = std::move(output), req](size_t, httplib::DataSink& sink) {
                               if (!output.empty()) sink.write(output.data(), output.size());
                               endConnection(*req);
                               sink.done();
                               return true;
                             });
}

}  // namespace qc::sim
