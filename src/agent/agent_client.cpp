/*
 * Offers a request to the agent of its certificate set and reads the reply back, or notes why the
 * request goes direct. Forward derives the socket name, sends one 'Q' frame and waits for one
 * answer; only an empty 'A' passes the connection to readReply, whose reply or error becomes the
 * result. An absent or dead agent leaves its start arguments in toStart_, under the mutex, until
 * StartIfMissing takes them. The newest-build functions instead try the sockets of all sets in
 * turn.
 */
#include "agent/agent_client.h"

#include <algorithm>

#include "agent/agent_names.h"
#include "agent/agent_protocol.h"
#include "agent/agent_server.h"
#include "agent/agent_socket.h"
#include "config/locations.h"
#include "support/environment.h"
#include "support/text_forms.h"
#include "transport/time_limits.h"
#include "transport/transfer_loop.h"

namespace qc {
namespace {

using std::chrono::milliseconds;

// How long an agent has to take or refuse a request: it answers before it sends anything
// upstream, so a live agent answers at once; one that does not is passed by.
constexpr milliseconds kAnswerWait{1000};
// Beyond the command's own limit: the agent, which applies the same limits upstream, reports
// the limit first, with the usual message.
constexpr milliseconds kMargin{1000};

Error exchangeError(const HttpRequest& request, const std::string& detail) {
  return Error(Textf("%s %s: %s", {request.method, request.url, detail}), ErrorKind::kTransport);
}

// A body of announced length is received into one buffer of that size, as on the direct path.
void reserveBody(HttpResponse& response, size_t limit) {
  // The name must match in this exact case; under another spelling the body simply grows as its
  // pieces arrive. The bound itself is kept by readReply, piece by piece.
  for (const auto& [name, value] : response.headers)
    if (name == "Content-Length") ReserveAnnouncedBody(response.body, value, limit);
}

// The reply of an accepted request, read from the agent with the checks of the direct path.
Result<HttpResponse> readReply(LocalConnection& agent, const HttpRequest& request, const TimeLimits& limits) {
  Result<HttpResponse> result;
  HttpResponse response;
  bool haveHead = false, decided = false, streaming = false;
  const std::string stalled = Textf("the transfer with %s stalled: nothing was sent or received for %s",
                                    {UrlHostPort(request.url), DurationText(limits.stall)});
  const std::string broken = "the connection agent ended the exchange before the reply was complete";
  for (;;) {
    // Before the head the agent may still be connecting upstream, so all three limits add up;
    // afterwards only a stall counts. With 10 s, 10 s and 30 s the wait is 51 s, then 31 s.
    const milliseconds wait =
        haveHead ? limits.stall + kMargin : limits.connect + limits.handshake + limits.stall + kMargin;
    FrameRead read = ReadFrame(agent, wait);
    if (read.status == LocalConnection::Read::kTimedOut) {
      result.error = exchangeError(request, stalled);
      return result;
    }
    // Only an 'E' frame completes a reply, so a connection that closes earlier is an error even
    // when a head and some body have come.
    if (read.status != LocalConnection::Read::kData) {
      result.error = exchangeError(request, broken);
      return result;
    }
    Frame& frame = read.frame;
    if (frame.type == 'X') {
      // An 'X' whose payload does not parse still ends the exchange, with the general message.
      std::optional<Error> failed = ParseErrorPayload(frame.payload);
      result.error = failed ? *failed : exchangeError(request, broken);
      return result;
    }
    if (frame.type == 'H') {
      std::optional<HttpResponse> head = ParseHeadPayload(frame.payload);
      if (!head) break;
      // A further 'H' starts the reply over: the new head replaces what was gathered, and how to
      // take the body is decided again.
      response = std::move(*head);
      haveHead = true;
      decided = false;
      continue;
    }
    if (!haveHead) break;
    if (frame.type == 'E') {
      result.value = std::move(response);
      return result;
    }
    if (frame.type != 'B') break;
    const BodyStream& stream = request.stream;
    // Decided once per head, at its first body piece, so a reply without a body asks neither
    // callback. wantsResponse, when set, decides alone; wants, which sees just the status code, is
    // the fallback.
    if (!decided) {
      decided = true;
      if (stream.wantsResponse) streaming = stream.write && stream.wantsResponse(response);
      else streaming = stream.wants && stream.write && stream.wants(response.code);
      if (!streaming) reserveBody(response, request.bodyLimit);
    }
    if (streaming) {
      if (!stream.write(frame.payload)) {
        result.error = exchangeError(request, "the reply could not be written out");
        return result;
      }
      continue;
    }
    // Each piece passes this check before it is added, so the body stays within the limit and the
    // subtraction cannot wrap. With a limit of 100 and 90 held, 10 more bytes fit and 11 fail.
    if (frame.payload.size() > request.bodyLimit - response.body.size()) {
      result.error = exchangeError(request, ReplyTooLargeDetail(request.bodyLimit));
      return result;
    }
    response.body += frame.payload;
  }
  // Reached by the breaks above: an unreadable head, a body or end before any head, or a frame
  // type that has no place in a reply.
  result.error = exchangeError(request, broken);
  return result;
}

// The sockets of the user's agents, any certificate set.
std::vector<std::string> agentSockets() {
  Result<std::string> dir = AgentDirectory(false);
  if (!dir.ok()) return {};
  std::vector<std::string> sockets;
  // A listed name does not prove a live agent, so callers that need an answer connect and move on
  // to the next socket when that fails.
  for (const std::string& name : DirectoryEntries(dir.value))
    if (name.ends_with(".sock")) sockets.push_back(dir.value + "/" + name);
  return sockets;
}

}  // namespace

std::optional<std::string> RecallNewestBuild() {
  for (const std::string& socket : agentSockets()) {
    Result<LocalConnection> agent = ConnectLocal(socket);
    if (!agent.ok() || !agent.value.WriteAll(FrameText('V', ""))) continue;
    // A 'U', a timeout or a frame above the size bound all count as no answer here, and the next
    // agent is asked.
    FrameRead answer = ReadFrame(agent.value, kAnswerWait, kLargestKeptBuildAnswer);
    if (answer.status == LocalConnection::Read::kData && answer.frame.type == 'K') return answer.frame.payload;
  }
  return std::nullopt;
}

void KeepNewestBuild(const std::string& body) {
  // An agent drops a larger body without answering 'A', so offering it would walk through every
  // socket in vain.
  if (body.size() > kLargestKeptBuildAnswer) return;
  for (const std::string& socket : agentSockets()) {
    Result<LocalConnection> agent = ConnectLocal(socket);
    if (!agent.ok() || !agent.value.WriteAll(FrameText('W', body))) continue;
    // The bound of 0 admits only a frame without payload, which is the form of an 'A'.
    FrameRead answer = ReadFrame(agent.value, kAnswerWait, 0);
    if (answer.status == LocalConnection::Read::kData && answer.frame.type == 'A') return;
  }
}

std::optional<std::chrono::milliseconds> KeepConnectionsSetting() {
  if (!AgentsSupported()) return std::nullopt;
  return KeepConnectionsFor(EnvironmentValue(kKeepConnectionsVariable));
}

void AgentForwarder::missing(const std::string& socketPath, const std::string& certDir, const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first miss wins: when requests of two certificate sets both lack an agent, this command
  // starts one for the earlier only.
  if (toStart_) return;
  toStart_ = AgentArguments(socketPath, certDir, UrlOrigin(url), idle_.count(), UserHomeDir());
}

Forwarded AgentForwarder::Forward(const std::string& certDir, const HttpRequest& request) {
  Forwarded forwarded;
  Result<std::string> dir = AgentDirectory(false);
  const std::string name = AgentSocketName(certDir, request.poolKey);
  if (!dir.ok()) {
    // Only an absent directory is made and leads to a start; any other error is reported in the
    // note and nothing is recorded.
    if (dir.error->kind == ErrorKind::kAbsent) {
      forwarded.note = "direct: no agent running (one starts after this command)";
      // The socket's path as it will be once the directory is made.
      if (Result<std::string> made = AgentDirectory(true); made.ok())
        missing(made.value + "/" + name, certDir, request.url);
    } else {
      forwarded.note = "direct: the agent's directory is not used: " + dir.error->message;
    }
    return forwarded;
  }
  const std::string path = dir.value + "/" + name;
  Result<LocalConnection> connected = ConnectLocal(path);
  if (!connected.ok()) {
    const ErrorKind kind = connected.error->kind;
    if (kind == ErrorKind::kAbsent || kind == ErrorKind::kDead) missing(path, certDir, request.url);
    forwarded.note = kind == ErrorKind::kAbsent ? "direct: no agent running (one starts after this command)"
                     : kind == ErrorKind::kDead
                         ? "direct: the agent's socket is dead (a new agent starts after this command)"
                         : "direct: the agent cannot be reached: " + connected.error->message;
    return forwarded;
  }
  LocalConnection& agent = connected.value;
  // The same limits go into the payload and bound readReply, which adds kMargin so that the
  // agent's own report of a limit comes first.
  const TimeLimits& limits = request.limits ? *request.limits : CurrentTimeLimits();
  {
    std::string payload = RequestPayload(request, limits);
    const bool sent = agent.WriteAll(FrameText('Q', payload));
    std::fill(payload.begin(), payload.end(), '\0');
    if (!sent) {
      forwarded.note = "direct: the agent closed the connection before taking the request";
      return forwarded;
    }
  }
  FrameRead answer = ReadFrame(agent, kAnswerWait);
  using Read = LocalConnection::Read;
  if (answer.status == Read::kTimedOut) {
    forwarded.note = "direct: the agent did not answer";
  } else if (answer.status == Read::kEnd) {
    forwarded.note = "direct: the agent closed the connection before taking the request";
  } else if (answer.status != Read::kData) {
    forwarded.note = "direct: the agent answered garbage";
  } else if (answer.frame.type == 'N') {
    forwarded.note = "direct: the agent refused the request: " + answer.frame.payload;
  } else if (answer.frame.type != 'A' || !answer.frame.payload.empty()) {
    forwarded.note = "direct: the agent answered garbage";
  } else {
    forwarded.note = "through the agent " + path;
    forwarded.result = readReply(agent, request, limits);
  }
  return forwarded;
}

// Connects and lets go without sending a frame, which the agent takes as a probe. A failure is not
// recorded, so it starts no agent.
bool AgentForwarder::Ready(const std::string& certDir, const std::string& poolKey) {
  Result<std::string> dir = AgentDirectory(false);
  if (!dir.ok()) return false;
  return ConnectLocal(dir.value + "/" + AgentSocketName(certDir, poolKey)).ok();
}

bool AgentForwarder::AnyRunning() const { return !agentSockets().empty(); }

void AgentForwarder::StartIfMissing() {
  std::vector<std::string> argv;
  {
    // Taking the arguments out under the lock makes a second call do nothing, and the start itself
    // runs without holding the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!toStart_) return;
    argv = std::move(*toStart_);
    toStart_.reset();
  }
  const std::string program = OwnExecutable();
  if (program.empty()) return;
  // With the program in front the six agent arguments become seven, the count RunAgent insists on.
  argv.insert(argv.begin(), program);
  // Nothing is said when it cannot be started: the next command goes direct and tries again.
  (void)StartDetached(argv);
}

}  // namespace qc
