// The agent's loop: accepts connections of the user's own on its socket, serves each on a
// thread of its own (several commands, and info's four requests, side by side), and checks
// once a second whether it should end. Upstream, every request goes through one connection
// pool, so the connections made for one command serve the next.
#include "agent/agent_server.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "agent/agent_names.h"
#include "agent/agent_protocol.h"
#include "agent/agent_socket.h"
#include "agent/body_frames.h"
#include "files/stored_set.h"
#include "service/cert_check.h"
#include "service/client_key_pair.h"
#include "service/service_client.h"
#include "transport/connection_pool.h"

namespace qc {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a command may take to send its request once connected; a connection that only
// probes whether the agent is there sends nothing and is closed by the command.
constexpr milliseconds kRequestWait{5000};
// How often the agent looks whether it should end.
constexpr milliseconds kCheckEvery{1000};
constexpr milliseconds kAcceptWait{250};
// The most of a reply's body joined into one frame while the command reads the one before.
constexpr size_t kJoinedBody = 256 * 1024;

// Overwrites a text before it is let go: the token does not linger in freed memory.
void wipe(std::string& text) {
  std::fill(text.begin(), text.end(), '\0');
  text.clear();
}

struct Agent {
  std::string origin;
  std::string certDir;
  std::string key;             // the certificate set's pool key: its bytes
  HttpRequest base;            // the connection settings, decoded once
  std::shared_ptr<X509> cert;  // the client certificate, whose dates are checked per request

  // The kept answer of the newest-build check, for as long as the agent's duration (an hour at
  // most) after it was given.
  milliseconds keepBuildFor{0};
  std::optional<std::string> newestBuild;
  Clock::time_point newestBuildAt;

  std::mutex mutex;
  std::condition_variable idle;
  int active = 0;
  Clock::time_point lastUse = Clock::now();

  void used() {
    std::lock_guard<std::mutex> lock(mutex);
    lastUse = Clock::now();
  }

  // The certificate set in the directory is still the one the agent was started with.
  bool sameSet() const {
    std::vector<Result<std::string>> files = ReadStoredSet(certDir, {"cert.pem", "key.pem", "ca.pem"});
    for (const Result<std::string>& file : files)
      if (!file.ok()) return false;
    return ClientConnectionKey(files[0].value, files[1].value, files[2].value) == key;
  }

  // Keeps, or gives back, the answer of the newest-build check.
  void newestBuildAnswer(LocalConnection& client, const Frame& frame) {
    std::unique_lock<std::mutex> lock(mutex);
    if (frame.type == 'W') {
      if (frame.payload.size() > kLargestKeptBuildAnswer) return;
      newestBuild = frame.payload;
      newestBuildAt = Clock::now();
      lock.unlock();
      (void)client.WriteAll(FrameText('A', ""));
      return;
    }
    if (newestBuild && Clock::now() - newestBuildAt >= keepBuildFor) newestBuild.reset();
    const std::string answer = newestBuild ? FrameText('K', *newestBuild) : FrameText('U', "");
    lock.unlock();
    (void)client.WriteAll(answer);
  }

  void refuse(LocalConnection& client, std::string_view why) { (void)client.WriteAll(FrameText('N', why)); }

  void serve(LocalConnection client) {
    FrameRead read = ReadFrame(client, kRequestWait);
    if (read.status != LocalConnection::Read::kData) return;
    if (read.frame.type == 'V' || read.frame.type == 'W') return newestBuildAnswer(client, read.frame);
    if (read.frame.type != 'Q') return refuse(client, "not a request");
    std::optional<ForwardedRequest> forwarded = ParseRequestPayload(read.frame.payload);
    wipe(read.frame.payload);
    if (!forwarded) return refuse(client, "not a request of this protocol version");
    if (UrlOrigin(forwarded->url) != origin || forwarded->url.size() <= origin.size())
      return refuse(client, "not for this agent's service");
    if (!IsForwardedPath(forwarded->method, std::string_view(forwarded->url).substr(origin.size())))
      return refuse(client, "not a request the plug-in makes");
    // Commands leave the set's dates to the agent; one outside them goes direct, where the
    // command names the dates.
    if (CheckCertificateDates(cert.get(), std::time(nullptr)))
      return refuse(client, "its client certificate is outside its dates");
    used();
    if (!client.WriteAll(FrameText('A', ""))) return;

    HttpRequest request = base;
    request.method = std::move(forwarded->method);
    request.url = std::move(forwarded->url);
    request.headers = std::move(forwarded->headers);
    request.body = std::move(forwarded->body);
    TimeLimits limits;
    limits.connect = forwarded->limits.connect;
    limits.handshake = forwarded->limits.handshake;
    limits.stall = forwarded->limits.stall;
    request.limits = limits;
    // Every reply body is passed on as it arrives; the command applies its own bound.
    bool headSent = false, clientGone = false;
    request.stream.wantsResponse = [&](const HttpResponse& head) {
      headSent = true;
      clientGone = !client.WriteAll(FrameText('H', HeadPayload(head)));
      return true;
    };
    std::optional<BodyFrameWriter> body;
    request.stream.write = [&](std::string_view piece) {
      if (clientGone) return false;
      if (!body) body.emplace(client, kJoinedBody);
      clientGone = !body->Add(piece);
      return !clientGone;
    };
    Result<HttpResponse> sent = SendHttp(request);
    if (body && !body->Finish()) clientGone = true;
    for (auto& [name, value] : request.headers) wipe(value);
    wipe(request.body);
    if (clientGone) return;
    if (!sent.ok()) {
      (void)client.WriteAll(FrameText('X', ErrorPayload(*sent.error)));
      return;
    }
    if (!headSent && !client.WriteAll(FrameText('H', HeadPayload(sent.value)))) return;
    if (!sent.value.body.empty() && !client.WriteAll(FrameText('B', sent.value.body))) return;
    (void)client.WriteAll(FrameText('E', ""));
  }
};

}  // namespace

std::vector<std::string> AgentArguments(const std::string& socketPath, const std::string& certDir,
                                        const std::string& origin, long long idleMilliseconds,
                                        const std::string& home) {
  return {kAgentArgument, socketPath, certDir, origin, std::to_string(idleMilliseconds), home};
}

int RunAgent(int argc, char** argv) {
  if (argc != 7) return 2;
  const std::string socketPath = argv[2];
  const std::string home = argv[6];
  long long idleCount = 0;
  for (const char* c = argv[5]; *c; ++c) {
    if (*c < '0' || *c > '9' || idleCount > 100'000'000'000LL) return 2;
    idleCount = idleCount * 10 + (*c - '0');
  }
  const milliseconds idleFor(idleCount);

  Agent agent;
  agent.keepBuildFor = std::min<milliseconds>(idleFor, std::chrono::hours(1));
  agent.certDir = argv[3];
  agent.origin = argv[4];
  StoredCredentials stored = LoadStoredCredentials(agent.certDir);
  if (!stored.pair.ok() || !stored.ca.ok()) return 1;
  agent.key = ClientConnectionKey(stored.pair.value, stored.ca.value);
  // The socket a command would look for with this very set: a set replaced meanwhile has an
  // agent of its own.
  const size_t slash = socketPath.rfind('/');
  if (slash == std::string::npos || socketPath.substr(slash + 1) != AgentSocketName(agent.certDir, agent.key)) return 1;
  ConnectionPool pool;
  agent.cert = stored.pair.value.cert;
  agent.base = ServiceConnection(std::move(stored.pair.value), std::move(stored.ca.value));
  agent.base.pool = &pool;
  agent.base.poolKey = agent.key;

  LocalListener listener;
  if (listener.Listen(socketPath)) return 1;
  Clock::time_point lastCheck = Clock::now();
  for (;;) {
    if (std::optional<LocalConnection> client = listener.Accept(kAcceptWait)) {
      {
        std::lock_guard<std::mutex> lock(agent.mutex);
        ++agent.active;
      }
      std::thread([&agent, connection = std::move(*client)]() mutable {
        agent.serve(std::move(connection));
        connection.Close();
        std::lock_guard<std::mutex> lock(agent.mutex);
        --agent.active;
        agent.lastUse = Clock::now();
        agent.idle.notify_all();
      }).detach();
    }
    const Clock::time_point now = Clock::now();
    if (now - lastCheck < kCheckEvery) continue;
    lastCheck = now;
    bool idle = false;
    {
      std::lock_guard<std::mutex> lock(agent.mutex);
      idle = agent.active == 0 && now - agent.lastUse >= idleFor;
    }
    if (idle || !listener.StillListed() || !DirectoryExists(home) || !agent.sameSet()) break;
  }
  listener.Unlist();
  // Requests under way end as they would have: their own time limits bound them.
  std::unique_lock<std::mutex> lock(agent.mutex);
  agent.idle.wait(lock, [&] { return agent.active == 0; });
  return 0;
}

}  // namespace qc
