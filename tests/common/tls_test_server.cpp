/*
 * Runs a small HTTPS server on a background thread, with OpenSSL over a loopback socket. The
 * constructor loads the certificates, binds the port and starts the thread last; from there
 * control goes from serve, which accepts, to handle, which does the handshake and then alternates
 * readRequest and writeResponse. Tests read the records from their own thread, so a mutex guards
 * them, while the settings are fixed before the thread starts. The destructor stops accepting,
 * waits for open connections and then frees the shared context.
 */
#include "tls_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qc::testing {
namespace {

// The BIO reads straight from pem without copying it, so pem must outlive the parse; the returned
// certificate is independent and the caller frees it. Null when the text holds no certificate.
X509* readCert(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return cert;
}

EVP_PKEY* readKey(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return key;
}

}  // namespace

struct TlsTestServer::Impl {
  SSL_CTX* ctx = nullptr;
  int listenFd = -1;
  int port = 0;
  std::string response;
  std::string endlessTail;
  bool keepAlive = false;
  int closeIdleAfterMs = 0;
  int trickleMs = 0;
  std::thread thread;
  std::vector<std::thread> workers;
  std::mutex handshakeMutex;
  mutable std::mutex mutex;
  std::vector<ReceivedRequest> requests;
  int connections = 0;

  // Runs until accept fails, which is how the destructor's shutdown of the listening socket ends
  // it. Without keepAlive each connection is finished before the next accept.
  void serve() {
    for (;;) {
      int fd = ::accept(listenFd, nullptr, nullptr);
      if (fd < 0) return;
      {
        std::lock_guard<std::mutex> lock(mutex);
        ++connections;
      }
      if (!keepAlive) {
        handle(fd);
        ::close(fd);
        continue;
      }
      // A kept connection waits for its client's next request: the others get threads.
      std::lock_guard<std::mutex> lock(mutex);
      // Only the accept thread adds workers, so once it is joined the destructor can walk the list
      // without the lock.
      workers.emplace_back([this, fd] {
        handle(fd);
        ::close(fd);
      });
    }
  }

  // Leaves fd open: SSL_set_fd does not hand over ownership, so the caller closes it after
  // SSL_free.
  void handle(int fd) {
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    bool accepted;
    {
      // One handshake at a time: concurrent checks of client certificates against the one
      // store race inside the TLS library's certificate cache.
      std::lock_guard<std::mutex> lock(handshakeMutex);
      // The lock covers the handshake alone, so kept connections still exchange requests side by
      // side.
      accepted = SSL_accept(ssl) == 1;
    }
    if (accepted) {
      ReceivedRequest request;
      if (X509* peer = SSL_get1_peer_certificate(ssl)) {
        char name[256];
        X509_NAME_oneline(X509_get_subject_name(peer), name, sizeof name);
        request.clientSubject = name;
        X509_free(peer);
      }
      // poll sees only the socket, so bytes OpenSSL has already decrypted are looked for first.
      // Only a timeout (0) closes the connection; data or a hang-up goes on to readRequest.
      if (closeIdleAfterMs > 0 && SSL_pending(ssl) == 0) {
        pollfd idle{fd, POLLIN, 0};
        if (::poll(&idle, 1, closeIdleAfterMs) == 0) {
          SSL_shutdown(ssl);
          ::shutdown(fd, SHUT_RDWR);
          ERR_clear_error();
          SSL_free(ssl);
          return;
        }
      }
      while (readRequest(ssl, request)) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          // Recorded before the response goes out, so a client that has its answer finds the
          // request in requests().
          requests.push_back(request);
        }
        bool open = writeResponse(ssl);
        while (open && !endlessTail.empty())
          open = SSL_write(ssl, endlessTail.data(), static_cast<int>(endlessTail.size())) > 0;
        if (!keepAlive || !open) {
          SSL_shutdown(ssl);
          break;
        }
        request.head.clear();
        request.body.clear();
      }
    }
    // The error queue belongs to the thread, and without keepAlive this thread serves the next
    // connection too.
    ERR_clear_error();
    SSL_free(ssl);
  }

  bool writeResponse(SSL* ssl) const {
    if (trickleMs == 0) return SSL_write(ssl, response.data(), static_cast<int>(response.size())) > 0;
    for (char byte : response) {
      if (SSL_write(ssl, &byte, 1) <= 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(trickleMs));
    }
    return true;
  }

  // Reads up to the blank line, then as many body bytes as announced: with a length of 5 and "ab"
  // already in the buffer, the second loop waits for three more. False means that the connection
  // ended before the request was complete.
  static bool readRequest(SSL* ssl, ReceivedRequest& request) {
    std::string data;
    char buf[4096];
    size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) return false;
      data.append(buf, static_cast<size_t>(n));
    }
    request.head = data.substr(0, end + 2);  // each header line with its CRLF
    request.body = data.substr(end + 4);
    size_t length = 0;
    // The leading CRLF ties the name to the start of a line. Without the header in one of these
    // two spellings, length stays 0.
    for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "}) {
      auto at = request.head.find(name);
      if (at != std::string::npos) length = std::stoul(request.head.substr(at + std::string(name).size()));
    }
    while (request.body.size() < length) {
      int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) return false;
      request.body.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
};

// The options are filled by position, so this list must follow the field order of
// TlsTestServerOptions.
TlsTestServer::TlsTestServer(const KeyAndCert& serverCert, std::string rawResponse, const std::string& clientCaPem)
    : TlsTestServer(serverCert, std::move(rawResponse), TlsTestServerOptions{clientCaPem, 0, "", false, 0, 0}) {}

TlsTestServer::TlsTestServer(const KeyAndCert& serverCert, std::string rawResponse, const TlsTestServerOptions& options)
    : impl_(std::make_unique<Impl>()) {
  const std::string& clientCaPem = options.clientCaPem;
  impl_->response = std::move(rawResponse);
  impl_->endlessTail = options.endlessTail;
  impl_->keepAlive = options.keepAlive;
  impl_->closeIdleAfterMs = options.closeIdleAfterMs;
  impl_->trickleMs = options.trickleMs;
  // A client that hangs up early must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  impl_->ctx = SSL_CTX_new(TLS_server_method());
  X509* cert = readCert(serverCert.certPem);
  EVP_PKEY* key = readKey(serverCert.keyPem);
  if (!cert || !key || SSL_CTX_use_certificate(impl_->ctx, cert) != 1 || SSL_CTX_use_PrivateKey(impl_->ctx, key) != 1)
    throw std::runtime_error("test server: bad certificate");
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!clientCaPem.empty()) {
    X509* ca = readCert(clientCaPem);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(impl_->ctx), ca);
    X509_free(ca);
    // Without the second flag a client that sends no certificate would still pass the handshake.
    SSL_CTX_set_verify(impl_->ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }

  impl_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A fixed port is taken again at once by the next server of a test.
  int reuse = 1;
  ::setsockopt(impl_->listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(options.port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(impl_->listenFd, 8) != 0 ||
      ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("test server: cannot listen");
  // With port 0 the system picks one, and getsockname has put it into addr.
  impl_->port = ntohs(addr.sin_port);
  impl_->thread = std::thread([this] { impl_->serve(); });
}

TlsTestServer::~TlsTestServer() {
  ::shutdown(impl_->listenFd, SHUT_RDWR);
  impl_->thread.join();
  for (std::thread& worker : impl_->workers) worker.join();
  ::close(impl_->listenFd);
  SSL_CTX_free(impl_->ctx);
}

int TlsTestServer::port() const { return impl_->port; }

std::string TlsTestServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(impl_->port) + path;
}

std::vector<ReceivedRequest> TlsTestServer::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

int TlsTestServer::connections() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->connections;
}

}  // namespace qc::testing
