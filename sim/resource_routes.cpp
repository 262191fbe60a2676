// Public IPs, volumes, the registry namespace, usage, version, system messages and logs.
#include <algorithm>

#include "log_stream.h"
#include "route_kit.h"

namespace qc::sim {
namespace {


// ---- public IP addresses ----

void listIps(Call& c) {
  // Without all=true only the free addresses are listed, those whose containerId is empty.
  bool all = c.req.get_param_value("all") == "true";
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Json out = Json::array();
    for (const auto& ip : s.ips)
      if (all || ip.containerId.empty())
        out.push_back({{"Bindings", {{"ContainerId", ip.containerId}}}, {"IpAddress", ip.address}});
    ReplyJson(c.res, 200, out);
  });
}

// The quota check and the new entry share one hold of the lock, so two requests at once can't both
// take the last place. A limit of 2 with two addresses held gives 2 >= 2 and a 409; a negative
// limit skips the check.
void requestIp(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    if (s.limits.floating_ips >= 0 && static_cast<long>(s.ips.size()) >= s.limits.floating_ips)
      return ReplyError(c.res, 409, "QUOTA_EXCEEDED", "The public IP address quota of the space is used up.");
    FloatingIp ip{c.sim.store.newPublicIp(), ""};
    s.ips.push_back(ip);
    ReplyText(c.res, 200, ip.address);
  });
}

void releaseIp(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    FloatingIp* ip = s.findIp(c.param(1));
    if (!ip) return ReplyNotFound(c, "The IP address " + c.param(1));
    // findIp points into s.ips, so the pointer's distance from data() is the index to erase. A
    // binding lives in the entry's containerId and goes with it.
    s.ips.erase(s.ips.begin() + (ip - s.ips.data()));
    c.res.status = 204;
  });
}

// Serves both directions: group 1 of the route is the container, group 2 the address. An address
// belongs to at most one container and a container has at most one address; the three refusals for
// a bind keep that, the first two differing only in their message. What is stored is the
// container's id, not the reference the request used.
void bindIp(Call& c, bool bind) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Container* ct = s.findContainer(c.param(1));
    FloatingIp* ip = s.findIp(c.param(2));
    if (!ct) return ReplyNotFound(c, "The container '" + c.param(1) + "'");
    if (!ip) return ReplyNotFound(c, "The IP address " + c.param(2));
    if (bind) {
      if (ip->containerId == ct->id)
        return ReplyError(c.res, 409, "CONFLICT", "The IP address is bound to it already.");
      if (!ip->containerId.empty())
        return ReplyError(c.res, 409, "CONFLICT", "The IP address is bound to another container.");
      if (!s.publicIpOf(ct->id).empty())
        return ReplyError(c.res, 409, "CONFLICT", "The container has a public IP address already.");
      ip->containerId = ct->id;
    } else {
      // A free address has an empty containerId, so unbinding it is refused here too.
      if (ip->containerId != ct->id)
        return ReplyError(c.res, 400, "BAD_REQUEST", "The IP address is not bound to that container.");
      // The address stays in s.ips and goes on counting towards the quota.
      ip->containerId.clear();
    }
    c.res.status = 204;
  });
}

// ---- volumes ----

Json volumeJson(const Space& s, const Volume& v) {
  return {{"volName", v.name}, {"hostPath", v.hostPath}, {"spaceGuid", s.id}, {"createdDate", v.created}};
}

void listVolumes(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Json out = Json::array();
    for (const auto& v : s.volumes) out.push_back({{"hostPath", v.hostPath}, {"spaceGuid", s.id}, {"volName", v.name}});
    ReplyJson(c.res, 200, out);
  });
}

void inspectVolume(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Volume* v = s.findVolume(c.param(1));
    if (!v) return ReplyNotFound(c, "The volume '" + c.param(1) + "'");
    ReplyJson(c.res, 200, volumeJson(s, *v));
  });
}

// The name goes unchanged into the host path, so a slash must never pass: data in space s1 becomes
// /vol/s1/data. The first character must be a letter or digit, which also refuses names such as ..
// and -x.
void createVolume(Call& c) {
  std::string name = c.req.get_param_value("name");
  // Plain ASCII ranges, which unlike std::isalnum don't depend on the locale.
  auto alnum = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'); };
  bool valid =
      !name.empty() && name.size() <= 64 && alnum(name[0]) &&
      std::all_of(name.begin(), name.end(), [&](char ch) { return alnum(ch) || ch == '_' || ch == '.' || ch == '-'; });
  if (!valid)
    return ReplyError(c.res, 400, "BAD_REQUEST", "A volume name is 1 to 64 letters, digits, '_', '.' or '-'.");
  c.sim.store.withSpace(c.space, [&](Space& s) {
    if (s.findVolume(name)) return ReplyError(c.res, 409, "CONFLICT", "The volume '" + name + "' already exists.");
    s.volumes.push_back({name, "/vol/" + s.id + "/" + name, NowIso()});
    ReplyJson(c.res, 201, volumeJson(s, s.volumes.back()));
  });
}

void removeVolume(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Volume* v = s.findVolume(c.param(1));
    if (!v) return ReplyNotFound(c, "The volume '" + c.param(1) + "'");
    // A mount is text that begins with the volume's name and a colon. Comparing with the colon
    // lets data be removed while data2:/srv is mounted. Entries must be strings, since get throws
    // on another type; a volumes value that is not an array counts as no mounts.
    for (const auto& g : s.groups)
      if (g.volumes.is_array())
        for (const auto& mount : g.volumes)
          if (mount.get<std::string>().rfind(v->name + ":", 0) == 0)
            return ReplyError(c.res, 409, "CONFLICT",
                              "The volume '" + v->name + "' is used by group '" + g.name + "'.");
    s.volumes.erase(s.volumes.begin() + (v - s.volumes.data()));
    c.res.status = 204;
  });
}

// ---- registry namespace ----

void getNamespace(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    if (!s.ns) return ReplyError(c.res, 404, "NOT_FOUND", "No namespace is set for this space.");
    ReplyJson(c.res, 200, {{"namespace", *s.ns}});
  });
}

void setNamespace(Call& c) {
  std::string ns = c.param(1);
  bool valid = ns.size() >= 4 && ns.size() <= 30 && ns[0] >= 'a' && ns[0] <= 'z' &&
               std::all_of(ns.begin(), ns.end(),
                           [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_'; });
  if (!valid)
    return ReplyError(c.res, 400, "BAD_REQUEST",
                      "A namespace is 4 to 30 lower-case letters, digits or '_', beginning with a letter.");
  // Names are unique across spaces, so the search and the write happen together under withAll; as
  // two separate steps, two spaces could both find the name free. A namespace is set once: a
  // second PUT gets 409, even with the same name.
  c.sim.store.withAll([&](Store& store) {
    Space& s = store.spaceLocked(c.space);
    if (s.ns) return ReplyError(c.res, 409, "CONFLICT", "The namespace of this space is set already: " + *s.ns);
    for (const auto& [id, other] : store.spaces())
      if (other.ns && *other.ns == ns)
        return ReplyError(c.res, 409, "CONFLICT", "The namespace '" + ns + "' is taken.");
    s.ns = ns;
    ReplyJson(c.res, 201, {{"namespace", ns}});
  });
}

// ---- usage, version, messages, logs ----

void usage(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) { ReplyJson(c.res, 200, s.usageJson()); });
}

void serviceVersion(Call& c) {
  ReplyJson(c.res, 200, {{"Version", "3.0.0-sim"}, {"BuildId", "qc-sim"}, {"BuildTime", "2024-01-01T00:00:00Z"}});
}

// The messages belong to the store, not to a space, so each space gets the same list.
void messages(Call& c) {
  c.sim.store.withAll([&](Store& store) {
    Json out = Json::array();
    for (const auto& m : store.messages()) out.push_back({{"message", m.message}, {"created_date", m.created}});
    ReplyJson(c.res, 200, out);
  });
}

// The parameter's presence selects stderr, whatever its value.
void instanceLogs(Call& c) { ReplyLog(c, c.param(1), c.req.has_param("stderr")); }

}  // namespace

// param(1) in a handler is the first group of its pattern, because match 0 is the whole path.
// Optional lets a token be missing, but one that is sent is still checked. No path matches two
// rows of one method here, so the order of the rows is free.
std::vector<RouteDef> ResourceRoutes() {
  using T = TokenRule;
  return {
      {"GET", "/v3/containers/floating-ips", T::Optional, listIps},
      {"POST", "/v3/containers/floating-ips/request", T::Required, requestIp},
      {"POST", "/v3/containers/floating-ips/([^/]+)/release", T::Required, releaseIp},
      {"POST", "/v3/containers/([^/]+)/floating-ips/([^/]+)/bind", T::Required, [](Call& c) { bindIp(c, true); }},
      {"POST", "/v3/containers/([^/]+)/floating-ips/([^/]+)/unbind", T::Required, [](Call& c) { bindIp(c, false); }},
      {"GET", "/v3/volumes/json", T::Required, listVolumes},
      {"GET", "/v3/volumes/([^/]+)/json", T::Required, inspectVolume},
      {"POST", "/v3/volumes/create", T::Required, createVolume},
      {"DELETE", "/v3/volumes/([^/]+)", T::Required, removeVolume},
      {"GET", "/v3/registry/namespaces", T::Optional, getNamespace},
      {"PUT", "/v3/registry/namespaces/([^/]+)", T::Required, setNamespace},
      {"GET", "/v3/containers/usage", T::Optional, usage},
      {"GET", "/v3/containers/version", T::Optional, serviceVersion},
      {"GET", "/v3/containers/messages", T::Optional, messages},
      {"GET", "/v3/containers/([^/]+)/logs", T::Required, instanceLogs},
  };
}

}  // namespace qc::sim
