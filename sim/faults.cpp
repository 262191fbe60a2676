/*
 * Spoils chosen requests by rule: delays them, answers in place of the route, cuts or pauses the
 * body, or resets the connection. The pre-routing hook takes the first matching rule and keeps a
 * copy in a thread-local; the post-routing hook applies what concerns the body and clears it, so
 * both hooks must run on the same thread for a request. Worker threads share the rule table, which
 * a mutex guards, and the waits happen on the copy after the lock is released. Handshake rules sit
 * in the same table but are handed out by a separate call.
 */
#include "faults.h"

#include <openssl/ssl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "route_kit.h"

namespace qc::sim {
namespace {

// The fault picked for the request this worker thread is handling, if any.
thread_local std::optional<Fault> current;

bool pathMatches(const std::string& pattern, const std::string& path) {
  if (!pattern.empty() && pattern.back() == '*') return path.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
  return pattern == path;
}

// Resets the connection at once: with a zero linger time the socket's last close sends a TCP
// reset, and putting /dev/null in place of the descriptor is that last close. The server
// library goes on with the descriptor number and writes its remaining bytes into /dev/null.
void resetNow(const httplib::Request& req) {
  // The descriptor is taken from the TLS object, so a request without one is left as it is.
  if (!req.ssl) return;
  int fd = SSL_get_fd(req.ssl);
  if (fd < 0) return;
  linger lg{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) return;
  ::dup2(devNull, fd);
  ::close(devNull);
}

// Replaces the response body by a provider that sends only part of it and then fails, which
// closes the connection while the client still expects the rest.
void cutBody(const httplib::Request& req, httplib::Response& res, const Fault& f) {
  std::string body = res.body;
  std::string type = res.get_header_value("Content-Type");
  if (type.empty()) type = "application/json";
  // At least 1, because a reply of length 0 would be complete without a body and the client would
  // have nothing left to wait for.
  size_t total = std::max<size_t>(body.size(), 1);
  // A given cut point is capped at the body's size. Without one, half is sent: 5 bytes of 11.
  size_t cut = f.truncateAt >= 0 ? std::min<size_t>(static_cast<size_t>(f.truncateAt), body.size()) : body.size() / 2;
  // Copied because the provider runs after the post-routing hook has cleared the fault that f
  // refers to.
  bool reset = f.reset;
  res.body.clear();
  res.set_content_provider(total, type, [body, cut, reset, &req](size_t offset, size_t, httplib::DataSink& sink) {
    if (offset < cut) sink.write(body.data() + offset, cut - offset);
    if (reset) resetNow(req);
    return false;
  });
}

// Sends the body (whole or from its provider) up to byte `pauseAt`, waits `pauseMs`, then
// sends the rest: a reply whose first bytes arrive well before its end.
void pauseBody(httplib::Response& res, const Fault& f) {
  httplib::ContentProvider inner = res.content_provider_;
  size_t length = res.content_length_;
  // A plain body is wrapped in a provider, so both kinds of reply go through the same pausing code
  // below. The shared pointer keeps the text alive for as long as the provider exists.
  if (!inner) {
    auto body = std::make_shared<std::string>(std::move(res.body));
    length = body->size();
    inner = [body](size_t offset, size_t n, httplib::DataSink& sink) {
      return sink.write(body->data() + offset, std::min(n, body->size() - offset));
    };
  }
  std::string type = res.get_header_value("Content-Type");
  if (type.empty()) type = "application/octet-stream";
  const size_t pauseAt = static_cast<size_t>(f.pauseAt);
  const auto pause = std::chrono::milliseconds(f.pauseMs);
  // Shared by all copies of the provider, so the wait happens once however often the library calls
  // it.
  auto paused = std::make_shared<bool>(false);
  res.body.clear();
  res.content_provider_ = nullptr;
  // Setting the provider adds a Content-Type header, so the old one is removed first to avoid
  // sending two.
  res.headers.erase("Content-Type");
  res.set_content_provider(length, type,
                           [inner, pauseAt, pause, paused](size_t offset, size_t n, httplib::DataSink& sink) {
                             if (offset >= pauseAt && !*paused) {
                               *paused = true;
                               std::this_thread::sleep_for(pause);
                             }
                             // Before the pause point a chunk is shortened to end exactly there.
                             // With 100 bytes and pauseAt 40, the first call may send up to 40;
                             // the call that starts at 40 waits and then sends the rest.
                             return inner(offset, offset < pauseAt ? std::min(n, pauseAt - offset) : n, sink);
                           });
}

}  // namespace

Json Fault::toJson() const {
  return {{"id", id},
          {"stage", stage},
          {"port", port},
          {"method", method},
          {"path", path},
          {"status", status},
          {"body", body},
          {"content_type", contentType},
          {"delay_ms", delayMs},
          {"count", count},
          {"truncate_at", truncateAt},
          {"reset", reset},
          {"drop", drop},
          {"pause_at", pauseAt},
          {"pause_ms", pauseMs},
          {"hits", hits}};
}

int FaultTable::Add(const Json& rule, std::string& error) {
  if (!rule.is_object()) {
    error = "a fault is a JSON object";
    return 0;
  }
  Fault f;
  // A missing member takes its default, but one of the wrong type, such as a status given as text,
  // throws and the rule is refused before the table changes.
  try {
    f.stage = rule.value("stage", "request");
    f.port = rule.value("port", "");
    f.method = rule.value("method", "");
    f.path = rule.value("path", "");
    f.status = rule.value("status", 0);
    f.body = rule.value("body", "");
    f.contentType = rule.value("content_type", "");
    f.delayMs = rule.value("delay_ms", 0L);
    f.count = rule.value("count", 0);
    // Minus one means not given, since 0 is a real position: the reply then breaks off before the
    // first body byte.
    f.truncateAt = rule.value("truncate_at", -1L);
    f.reset = rule.value("reset", false);
    f.drop = rule.value("drop", false);
    f.pauseAt = rule.value("pause_at", -1L);
    f.pauseMs = rule.value("pause_ms", 0L);
  } catch (const Json::exception& e) {
    error = std::string("bad fault member: ") + e.what();
    return 0;
  }
  if (f.stage != "request" && f.stage != "handshake") error = "\"stage\" is \"request\" or \"handshake\"";
  else if (f.stage == "request" && f.path.empty()) error = "a fault needs a \"path\"";
  else if (f.port != "" && f.port != "api" && f.port != "refresh") error = "\"port\" is \"api\", \"refresh\" or empty";
  else if (f.status != 0 && (f.status < 100 || f.status > 599)) error = "\"status\" is 0 or 100 to 599";
  else if (f.delayMs < 0 || f.delayMs > 600000) error = "\"delay_ms\" is 0 to 600000";
  else if (f.count < 0) error = "\"count\" is 0 or more";
  else if (f.pauseMs < 0 || f.pauseMs > 600000) error = "\"pause_ms\" is 0 to 600000";
  // Success is judged by the error string alone, so the caller must pass it in empty.
  if (!error.empty()) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  f.id = nextId_++;
  faults_.push_back(f);
  return f.id;
}

void FaultTable::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  faults_.clear();
}

Json FaultTable::List() {
  std::lock_guard<std::mutex> lock(mu_);
  Json out = Json::array();
  for (const auto& f : faults_) out.push_back(f.toJson());
  return out;
}

// Rules are tried in the order they were added, and an empty port or method matches any. Of two
// rules for one path, the first with a count of 1, the first request gets the first rule and the
// next request gets the second.
std::optional<Fault> FaultTable::Take(const std::string& port, const std::string& method, const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->stage != "request") continue;
    if (!it->port.empty() && it->port != port) continue;
    if (!it->method.empty() && it->method != method) continue;
    if (!pathMatches(it->path, path)) continue;
    return use(it);
  }
  return std::nullopt;
}

std::optional<Fault> FaultTable::TakeHandshake(const std::string& port) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    // Only the port is compared, as a handshake comes before any method or path is known.
    if (it->stage != "handshake" || (!it->port.empty() && it->port != port)) continue;
    return use(it);
  }
  return std::nullopt;
}

// The caller must hold the mutex and must not use the iterator afterwards, since the rule may be
// erased. The copy is made before that. A count of 2 drops to 1 on the first use and the rule goes
// on the second; a count of 0 at the start never runs out.
Fault FaultTable::use(std::vector<Fault>::iterator it) {
  ++it->hits;
  Fault taken = *it;
  if (it->count > 0 && --it->count == 0) faults_.erase(it);
  return taken;
}

void InstallFaultHooks(httplib::Server& server, FaultTable& faults, const std::string& port, BeforeReply beforeReply) {
  server.set_pre_routing_handler([&faults, port](const httplib::Request& req, httplib::Response& res) {
    NormalizeBodyFraming(req);
    // Assigned for every request, even when nothing matches, so a fault left on this thread by an
    // earlier request cannot carry over.
    current = faults.Take(port, req.method, req.path);
    if (!current) return httplib::Server::HandlerResponse::Unhandled;
    if (current->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(current->delayMs));
    if (current->drop) {
      resetNow(req);
      // Handled keeps the route from running. After the reset, the reply the library still writes
      // ends up in /dev/null.
      res.status = 500;
      return httplib::Server::HandlerResponse::Handled;
    }
    // With no status of its own the rule lets the route answer; a cut or pause is then applied to
    // that answer in the post-routing hook.
    if (current->status == 0) return httplib::Server::HandlerResponse::Unhandled;
    std::string type = current->contentType;
    if (type.empty())
      type = (!current->body.empty() && (current->body[0] == '{' || current->body[0] == '['))
                 ? "application/json"
                 : "text/plain; charset=utf-8";
    res.status = current->status;
    res.set_content(current->body, type.c_str());
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_post_routing_handler([beforeReply](const httplib::Request& req, httplib::Response& res) {
    // Runs before the body is changed, so it still sees the whole reply.
    if (beforeReply) beforeReply(req, res);
    // Cutting wins when a rule asks for both a cut and a pause. A reset without a cut point also
    // comes here and breaks off halfway.
    if (current && (current->truncateAt >= 0 || current->reset)) cutBody(req, res, *current);
    else if (current && current->pauseAt >= 0 && current->pauseMs > 0) pauseBody(res, *current);
    current.reset();
  });
}

}  // namespace qc::sim
