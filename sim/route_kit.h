// The small frame every route table of qc-sim uses: a route is a method, a path pattern, how
// the access token is checked, and a handler that gets the request, the caller's space and the
// simulator's parts.
#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <vector>

#include "certs.h"
#include "options.h"
#include "state.h"

namespace qc::sim {

class FaultTable;
class Handshakes;
class RequestLog;

// What one simulator process shares between its servers.
struct SimParts {
  const Options& opts;
  Store& store;
  CertAuthority& ca;
  FaultTable& faults;
  RequestLog& log;
  Handshakes& handshakes;
};

enum class TokenRule {
  Required,  // "X-Auth-Token" must be present and accepted
  Optional,  // may be absent (the client certificate names the user); a present one must be accepted
  Ignored,   // not looked at
};

struct Call {
  const httplib::Request& req;
  httplib::Response& res;
  SimParts& sim;
  std::string space;                  // "X-Auth-Project-Id", else the space of the client certificate
  std::string param(size_t i) const;  // the i-th capture of the path pattern (1-based)
  // The body as it streams, for a route that reads its own body (nullptr: it is in req.body).
  const httplib::ContentReader* reader = nullptr;
};

struct RouteDef {
  const char* method;   // GET, POST, PUT, PATCH, DELETE, HEAD
  std::string pattern;  // regular expression matched against the whole path
  TokenRule token;
  std::function<void(Call&)> handle;
  // The handler reads the body itself, piece by piece (ReadBody), instead of finding it whole in
  // req.body: for bodies too large to hold.
  bool streamsBody = false;
};

void Register(httplib::Server& server, SimParts& sim, const std::vector<RouteDef>& routes);

// Hands the request body to `piece` in the order it arrives: as it streams when the route
// reads its own body, else req.body at once. `piece` returns false to stop reading. False when
// the body could not be read to its end.
bool ReadBody(Call& c, const std::function<bool(const char* data, size_t size)>& piece);

bool TokenAccepted(const Options& opts, const std::string& token);

// A request without "Content-Length" and without chunked encoding has no body (HTTP/1.1
// message framing); the server library would otherwise wait for the peer to close. Marks such
// a request as having an empty body. Called before the body is read (pre-routing).
void NormalizeBodyFraming(const httplib::Request& req);

// A text member of a JSON object; "" when absent or not text.
std::string TextMember(const Json& object, const char* key, const std::string& fallback = "");

// `j` itself when it is an array, else a list holding `j`.
Json AsList(const Json& j);
// The member `key` of `object` when it is of the same kind as `fallback`, else `fallback`.
Json MemberOr(const Json& object, const char* key, const Json& fallback);

// Replies.
void ReplyJson(httplib::Response& res, int status, const Json& body);
void ReplyError(httplib::Response& res, int status, const std::string& code, const std::string& message);
void ReplyText(httplib::Response& res, int status, const std::string& text);
// 404 NOT_FOUND: "<what> was not found."
void ReplyNotFound(Call& c, const std::string& what);

// Route tables, one file each.
std::vector<RouteDef> GroupRoutes();
std::vector<RouteDef> ResourceRoutes();
std::vector<RouteDef> DockerRoutes();
std::vector<RouteDef> DockerAuthRoutes();
std::vector<RouteDef> DockerContainerRoutes();
std::vector<RouteDef> DockerCreateRoutes();
std::vector<RouteDef> DockerExecRoutes();
std::vector<RouteDef> DockerImageRoutes();
std::vector<RouteDef> DockerPushRoutes();
std::vector<RouteDef> DockerBuildRoutes();

// Docker API paths carry an optional version prefix such as "/v1.41".
std::string DockerPath(const std::string& path);
std::vector<RouteDef> RefreshRoutes();

}  // namespace qc::sim
