// POST /auth: the registry login the Docker CLI asks of the engine ("docker login", which the
// plug-in's init runs). The registry takes the user "bearer" and the password
// "ACCESS_TOKEN|ORGANIZATION_GUID"; the token is checked as every route of the service checks
// it. The login leaves nothing behind here: the Docker CLI stores it and sends it with each
// push and pull.
#include "docker_kit.h"

namespace qc::sim {
namespace {

// The host a login names: "https://" and a path taken off ("https://registry.sim.local/v2/").
std::string serverHost(std::string server) {
  for (const char* scheme : {"https://", "http://"})
    if (server.rfind(scheme, 0) == 0) server.erase(0, std::char_traits<char>::length(scheme));
  return server.substr(0, server.find('/'));
}

bool credentialsAccepted(const Options& opts, const std::string& user, const std::string& password) {
  auto bar = password.rfind('|');
  if (user != "bearer" || bar == std::string::npos || bar + 1 == password.size()) return false;
  return TokenAccepted(opts, password.substr(0, bar));
}

void login(Call& c) {
  Json body = Json::parse(c.req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return DockerError(c, 400, "the request body is not a JSON object");
  const std::string& regHost = c.sim.opts.regHost;
  std::string host = serverHost(TextMember(body, "serveraddress"));
  if (host.empty()) host = regHost;
  if (host != regHost) return DockerError(c, 500, UnreachableRegistry(host, regHost));
  if (!credentialsAccepted(c.sim.opts, TextMember(body, "username"), TextMember(body, "password")))
    return DockerError(c, 401,
                       "Get \"https://" + regHost +
                           "/v2/\": unauthorized: incorrect username or password (the registry takes the user "
                           "\"bearer\" and the password ACCESS_TOKEN|ORGANIZATION_GUID)");
  ReplyJson(c.res, 200, {{"Status", "Login Succeeded"}, {"IdentityToken", ""}});
}

}  // namespace

std::vector<RouteDef> DockerAuthRoutes() { return {{"POST", DockerPath("/auth"), TokenRule::Ignored, login}}; }

}  // namespace qc::sim
