/*
 * Stands between the HTTP server and the route handlers. Register wraps each route in the same
 * steps: check the token by the route's rule, find the caller's space from the header or else the
 * client certificate, build a Call and run the handler. Handlers take path groups from Call::param
 * and the body from ReadBody, and answer through the Reply helpers. TextMember and MemberOr return
 * a fallback where a member is missing or has another type.
 */
#include "route_kit.h"

#include <openssl/ssl.h>

namespace qc::sim {
namespace {

// SSL_get1_peer_certificate hands over a reference of its own, or null when the client sent no
// certificate, so it is freed here; X509_free takes null. Plain HTTP has no req.ssl and gives an
// empty space.
std::string clientCertSpace(const httplib::Request& req) {
  if (!req.ssl) return "";
  X509* cert = SSL_get1_peer_certificate(req.ssl);
  std::string space = CertAuthority::SpaceOf(cert);
  X509_free(cert);
  return space;
}

}  // namespace

std::string Call::param(size_t i) const { return i < req.matches.size() ? req.matches[i].str() : std::string(); }

// Without a reader, piece sees the body whole in one call, and an empty body counts as success
// without a call. With one, it gets the body in chunks, and returning false ends the read.
bool ReadBody(Call& c, const std::function<bool(const char* data, size_t size)>& piece) {
  if (!c.reader) return c.req.body.empty() || piece(c.req.body.data(), c.req.body.size());
  return (*c.reader)([&](const char* data, size_t size) { return piece(data, size); });
}

// An empty token is refused even when opts.token is empty, the setting that takes any other.
bool TokenAccepted(const Options& opts, const std::string& token) {
  if (token.empty()) return false;
  return opts.token.empty() || opts.token == token;
}

void NormalizeBodyFraming(const httplib::Request& req) {
  if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) return;
  // The request object belongs to the server's connection loop and is not itself const; the
  // pre-routing hook only sees it through a const reference.
  const_cast<httplib::Request&>(req).headers.emplace("Content-Length", "0");
}

std::string TextMember(const Json& object, const char* key, const std::string& fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// null becomes a list of one null, not an empty list.
Json AsList(const Json& j) {
  if (j.is_array()) return j;
  Json list = Json::array();
  list.push_back(j);
  return list;
}

// The fallback also sets the wanted type: with an empty array as fallback, a string or null member
// gives the empty array.
Json MemberOr(const Json& object, const char* key, const Json& fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->type() == fallback.type() ? *it : fallback;
}

void ReplyJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void ReplyError(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  ReplyJson(res, status, {{"code", code}, {"message", message}, {"status", status}});
}

void ReplyNotFound(Call& c, const std::string& what) { ReplyError(c.res, 404, "NOT_FOUND", what + " was not found."); }

void ReplyText(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

void Register(httplib::Server& server, SimParts& sim, const std::vector<RouteDef>& routes) {
  for (const auto& route : routes) {
    // route is copied, so the vector passed in may be a temporary; sim is held by reference and
    // must outlive the server.
    auto serve = [&sim, route](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader* reader) {
      if (route.token != TokenRule::Ignored) {
        bool has = req.has_header("X-Auth-Token");
        std::string token = req.get_header_value("X-Auth-Token");
        // Optional checks a token only when the header is there, and a header with an empty value
        // counts as there.
        if ((has || route.token == TokenRule::Required) && !TokenAccepted(sim.opts, token)) {
          ReplyError(res, 401, "UNAUTHORIZED",
                     has ? "The access token was not accepted." : "No access token was given.");
          return;
        }
      }
      Call call{req, res, sim, req.get_header_value("X-Auth-Project-Id"), reader};
      if (call.space.empty()) call.space = clientCertSpace(req);
      if (call.space.empty()) {
        ReplyError(res, 401, "NO_SPACE", "The request names no space.");
        return;
      }
      route.handle(call);
    };
    auto handler = [serve](const httplib::Request& req, httplib::Response& res) { serve(req, res, nullptr); };
    std::string m = route.method;
    const std::string& p = route.pattern;
    // The server library calls a streaming handler only for a request that has a body; one
    // without a body reaches the plain handler. A body the handler left unread (a refusal
    // before it) is read and dropped, so that the connection's next request starts where it
    // should.
    if (route.streamsBody && m == "POST")
      server.Post(p,
                  [serve](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                    bool read = false;
                    httplib::ContentReader tracked(
                        [&](httplib::ContentReceiver receiver) {
                          read = true;
                          return reader(std::move(receiver));
                        },
                        reader.multipart_reader_);
                    serve(req, res, &tracked);
                    // The body is still unread when, say, the token check refused; returning true
                    // for each chunk reads on to the end.
                    if (!read) reader([](const char*, size_t) { return true; });
                  });
    // Another method would register nothing and raise no error, so a new one needs a branch here.
    if (m == "GET") server.Get(p, handler);
    else if (m == "POST") server.Post(p, handler);
    else if (m == "PUT") server.Put(p, handler);
    else if (m == "PATCH") server.Patch(p, handler);
    else if (m == "DELETE") server.Delete(p, handler);
    else if (m == "OPTIONS") server.Options(p, handler);
  }
}

}  // namespace qc::sim
