// The certificate refresh: a fresh client certificate for the caller's space.
#include "route_kit.h"

namespace qc::sim {
namespace {

// Checks the token itself, since its route is marked Ignored and Register then skips that check; a
// missing token comes back as an empty string and is refused. Register has already settled
// c.space.
void refresh(Call& c) {
  const Options& opts = c.sim.opts;
  if (!TokenAccepted(opts, c.req.get_header_value("X-Auth-Token")))
    return ReplyError(c.res, 401, "UNAUTHORIZED", "The access token was not accepted.");
  bool hasNamespace = c.sim.store.withSpace(c.space, [](Space& s) { return s.ns.has_value(); });
  // noNamespace refuses even a space that has a namespace; requireNamespace refuses only one
  // without. Both come before a certificate is issued.
  if (opts.noNamespace || (opts.requireNamespace && !hasNamespace))
    return ReplyError(c.res, 401, "AUTH_WITH_NO_NAMESPACE", "The space has no registry namespace.");
  KeyPairPem issued;
  std::string error;
  if (!c.sim.ca.IssueClient(c.space, issued, error)) return ReplyError(c.res, 500, "INTERNAL", error);
  ReplyJson(c.res, 201,
            {{"ca_cert", c.sim.ca.caPem()},
             {"server_cert", c.sim.ca.serverCertPem()},
             {"user_cert", issued.certPem},
             {"user_key", issued.keyPem},
             {"reg_host", opts.regHost}});
}

}  // namespace

std::vector<RouteDef> RefreshRoutes() { return {{"PUT", "/v2/tlskey/refresh", TokenRule::Ignored, refresh}}; }

}  // namespace qc::sim
