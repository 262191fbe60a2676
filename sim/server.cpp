/*
 * Runs two TLS servers and, when an admin port is set, a plain HTTP one inside a single process.
 * Prepare has to come first: it loads the certificates, builds the shared parts and creates the
 * servers with their routes. Bind then takes the ports, Start gives each server a thread, and Stop
 * ends and joins them. Impl owns the store, fault table and request log that the servers share,
 * and SimParts passes them to the route handlers by reference.
 */
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "admin_routes.h"
#include "certs.h"
#include "faults.h"
#include "handshakes.h"
#include "request_log.h"
#include "route_kit.h"
#include "stalled_listener.h"

namespace qc::sim {
namespace {

// Why `host:port` cannot be bound (after the server library refused it without a reason), and
// what the user can do about it; `option` is the command-line option that sets the port.
std::string bindProblem(const std::string& host, int port, const std::string& option) {
  addrinfo hints{}, *res = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
  // AI_NUMERICHOST keeps this from asking a name server, so a host name ends here as "not a
  // numeric address".
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res)
    return "not a numeric address";
  // The library reports only that binding failed, so the same bind is tried again on a scratch
  // socket to learn the system's reason.
  int fd = ::socket(res->ai_family, res->ai_socktype, 0);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  int err = 0;
  if (fd < 0) err = errno;
  else if (::bind(fd, res->ai_addr, res->ai_addrlen) != 0) err = errno;
  if (fd >= 0) ::close(fd);
  ::freeaddrinfo(res);
  // The second bind can succeed, for example when the port was released in between; then there is
  // no reason to report.
  if (err == 0) return "unknown reason";
  const std::string elsewhere = "choose another port with " + option + ".";
  const std::string shell = "qc-sim-shell, which starts qc-sim in a network namespace of its own";
  if (err == EACCES)
    return std::string(std::strerror(err)) + ".\nA normal user may not take port " + std::to_string(port) +
           " here. Run " + shell + " where the port is allowed, run qc-sim as root, or " + elsewhere;
  if (err == EADDRINUSE)
    return std::string(std::strerror(err)) + ".\nAnother program (another qc-sim?) holds port " + std::to_string(port) +
           ". Stop it, run " + shell + ", or " + elsewhere;
  return std::strerror(err);
}

// The private key is loaded after the certificate because OpenSSL then also checks that the two
// belong together. Without requireClientCert the client is not asked for a certificate at all.
bool setupTls(SSL_CTX& ctx, const CertAuthority& ca, bool requireClientCert) {
  SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(&ctx, ca.serverCertFile().c_str()) != 1) return false;
  if (SSL_CTX_use_PrivateKey_file(&ctx, ca.serverKeyFile().c_str(), SSL_FILETYPE_PEM) != 1) return false;
  if (!requireClientCert) return true;
  if (SSL_CTX_load_verify_locations(&ctx, ca.caFile().c_str(), nullptr) != 1) return false;
  // This list only tells clients which issuers are accepted; the check itself uses the locations
  // loaded above. The context takes ownership of the list.
  SSL_CTX_set_client_CA_list(&ctx, SSL_load_client_CA_file(ca.caFile().c_str()));
  // SSL_VERIFY_PEER alone would still let in a client that sends no certificate; the second flag
  // makes that handshake fail.
  SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  return true;
}

// The library calls this for error replies, including those a handler made itself, so a body or a
// "Content-Length" already set is left as it is.
void notFoundBody(const httplib::Request&, httplib::Response& res) {
  if (res.body.empty() && !res.has_header("Content-Length") && res.status == 404)
    ReplyError(res, 404, "NOT_FOUND", "No such resource.");
}

}  // namespace

// Member order matters: handshakes is built from faults, and members are destroyed in reverse, so
// the servers go before the parts, log and store their handlers refer to.
struct Simulator::Impl {
  Options opts;
  std::unique_ptr<CertAuthority> ca;
  std::unique_ptr<Store> store;
  FaultTable faults;
  Handshakes handshakes{faults};
  // Stop does not touch this one; its sockets stay open until Impl is destroyed.
  StalledListener stalled;
  std::unique_ptr<RequestLog> log;
  std::unique_ptr<SimParts> parts;
  std::unique_ptr<httplib::SSLServer> api, refresh;
  std::unique_ptr<httplib::Server> admin;
  std::vector<std::thread> threads;

  void common(httplib::Server& s) {
    int n = opts.threads;
    // Each server makes its own pool, so opts.threads counts per server: 8 means up to 24 workers
    // with the admin server on.
    s.new_task_queue = [n] { return new httplib::ThreadPool(static_cast<size_t>(n)); };
    s.set_keep_alive_timeout(opts.keepAliveSeconds);
    s.set_keep_alive_max_count(static_cast<size_t>(opts.keepAliveRequests));
    s.set_error_handler(notFoundBody);
    // Address reuse only: the library's default also sets SO_REUSEPORT, which would let a
    // second simulator share the ports instead of failing to start.
    // No Nagle delay, as production web servers do: a reply goes out in several writes
    // (headers, body), and with Nagle the last one would wait for the client's delayed
    // acknowledgement, adding about 40 ms to every exchange. Accepted connections inherit it.
    s.set_socket_options([](int sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
  }
};

// The options move into the heap-allocated Impl before anything refers to them, since Store and
// SimParts keep references to that copy.
Simulator::Simulator(Options opts) : impl_(new Impl) { impl_->opts = std::move(opts); }

// The threads must be joined before Impl goes: destroying a joinable std::thread ends the process.
Simulator::~Simulator() { Stop(); }

// Needs a Prepare that got past loading the certificates; until then ca is null.
const std::string& Simulator::CaFile() const { return impl_->ca->caFile(); }

bool Simulator::Prepare(std::string& error) {
  Impl& m = *impl_;
  m.ca = CertAuthority::LoadOrCreate(m.opts.stateDir, error);
  if (!m.ca) return false;
  m.store = std::make_unique<Store>(m.opts);
  m.log = std::make_unique<RequestLog>(!m.opts.quiet);
  // SimParts holds references, so the store, the authority and the log must exist by now and must
  // not be replaced later.
  m.parts.reset(new SimParts{m.opts, *m.store, *m.ca, m.faults, *m.log, m.handshakes});
  for (const auto& text : m.opts.faults) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which becomes an error
    // message instead of a throw.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
      error = "--fault is not JSON: " + text;
      return false;
    }
    // One --fault option may hold a single fault object or an array of them.
    Json list = AsList(j);
    for (const auto& one : list)
      if (!m.faults.Add(one, error)) {
        error = "--fault: " + error;
        return false;
      }
  }
  const CertAuthority& ca = *m.ca;
  Handshakes& handshakes = m.handshakes;
  // The constructor runs this callback at once; when it returns false the server is left invalid,
  // which the is_valid check below turns into an error.
  m.api = std::make_unique<httplib::SSLServer>([&ca, &handshakes](SSL_CTX& ctx) {
    handshakes.Install(ctx, "api");
    return setupTls(ctx, ca, true);
  });
  m.refresh = std::make_unique<httplib::SSLServer>([&ca, &handshakes](SSL_CTX& ctx) {
    handshakes.Install(ctx, "refresh");
    return setupTls(ctx, ca, false);
  });
  if (!m.api->is_valid() || !m.refresh->is_valid()) {
    error = "cannot set up TLS with " + ca.serverCertFile();
    return false;
  }
  m.common(*m.api);
  m.common(*m.refresh);
  // Requests are recorded before their reply goes out: a client that has its reply finds its
  // request in the record.
  for (auto [server, port] : {std::pair{m.api.get(), "api"}, std::pair{m.refresh.get(), "refresh"}}) {
    InstallFaultHooks(*server, m.faults, port,
                      [log = m.log.get(), name = std::string(port)](
                          const httplib::Request& req, const httplib::Response& res) { log->Add(name, req, res); });
  }
  for (const auto& table :
       {GroupRoutes(), ResourceRoutes(), DockerRoutes(), DockerAuthRoutes(), DockerContainerRoutes(),
        DockerCreateRoutes(), DockerExecRoutes(), DockerImageRoutes(), DockerPushRoutes(), DockerBuildRoutes()})
    Register(*m.api, *m.parts, table);
  Register(*m.refresh, *m.parts, RefreshRoutes());
  // Port 0 leaves admin null, and Bind, Start and Stop pass over it.
  if (m.opts.adminPort != 0) {
    m.admin = std::make_unique<httplib::Server>();
    m.common(*m.admin);
    // InstallFaultHooks is not applied to the admin server, so the body framing is put right here;
    // Unhandled lets routing go on as usual.
    m.admin->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
      NormalizeBodyFraming(req);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    RegisterAdminRoutes(*m.admin, *m.parts);
  }
  return true;
}

bool Simulator::Bind(std::string& error) {
  Impl& m = *impl_;
  struct Want {
    httplib::Server* server;
    std::string host;
    int port;
    std::string option;
  };
  std::vector<Want> wants = {{m.api.get(), m.opts.listen, m.opts.apiPort, "--api-port"},
                             {m.refresh.get(), m.opts.listen, m.opts.refreshPort, "--refresh-port"}};
  // The admin server stays on loopback whatever address --listen style options give the other two.
  if (m.admin) wants.push_back({m.admin.get(), "127.0.0.1", m.opts.adminPort, "--admin-port"});
  for (const auto& w : wants) {
    if (!w.server->bind_to_port(w.host, w.port)) {
      error =
          "cannot listen on " + w.host + ":" + std::to_string(w.port) + ": " + bindProblem(w.host, w.port, w.option);
      return false;
    }
  }
  // The stalled listener uses the API's port number, so its address must differ from the one the
  // API server already holds.
  if (!m.opts.stallAddress.empty()) return m.stalled.Open(m.opts.stallAddress, m.opts.apiPort, error);
  return true;
}

// listen_after_bind blocks until the server is stopped, hence one thread for each server. Bind
// must have succeeded before.
void Simulator::Start() {
  Impl& m = *impl_;
  for (httplib::Server* s :
       {static_cast<httplib::Server*>(m.api.get()), static_cast<httplib::Server*>(m.refresh.get()), m.admin.get()})
    if (s) m.threads.emplace_back([s] { s->listen_after_bind(); });
}

// The servers are told to stop first and the threads joined afterwards, as a join would otherwise
// wait forever. A second call, such as the destructor's after an explicit Stop, finds no threads
// left.
void Simulator::Stop() {
  Impl& m = *impl_;
  for (httplib::Server* s :
       {static_cast<httplib::Server*>(m.api.get()), static_cast<httplib::Server*>(m.refresh.get()), m.admin.get()})
    if (s) s->stop();
  for (auto& t : m.threads)
    if (t.joinable()) t.join();
  m.threads.clear();
}

}  // namespace qc::sim
