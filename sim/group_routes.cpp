// Scaling groups: create, list, inspect, update, remove, instances, route map and unmap.
#include <algorithm>
#include <array>

#include "namespace_registry.h"
#include "route_kit.h"

namespace qc::sim {
namespace {

// Sizes in MB, as quotaAllows sums them against memory_MB. A request must match one exactly: 512
// passes, 300 is refused rather than rounded.
constexpr std::array<long, 9> kMemoryFlavors = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};

// An instance count given as a JSON number or as decimal text.
bool readCount(const Json& v, long& out) {
  // The number 3 and the text "3" both give 3. A negative number returns false but has already
  // been written to `out`, so callers must pass a copy they can throw away, as applyCounts does.
  if (v.is_number_integer()) {
    out = v.get<long>();
    return out >= 0;
  }
  if (!v.is_string()) return false;
  const std::string s = v.get<std::string>();
  // Nine digits at most keep the value below 2^31, so std::stol cannot throw even where long has
  // 32 bits. A sign is no digit, so "-1" fails here.
  if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), ::isdigit)) return false;
  out = std::stol(s);
  return true;
}

// Null passes because createGroup uses it for a member that was not given; an empty list passes
// too.
bool stringListOrNull(const Json& v) {
  if (v.is_null()) return true;
  if (!v.is_array()) return false;
  return std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_string(); });
}

bool parseBody(Call& c, Json& body) {
  // With exceptions turned off, malformed text comes back as a discarded value instead of
  // throwing. On false the reply is already set and the caller just returns.
  body = Json::parse(c.req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    ReplyError(c.res, 400, "BAD_REQUEST", "The request body is not a JSON object.");
    return false;
  }
  return true;
}

// Counts after applying `ni` (a NumberInstances object) to `g`; replies 400 when they are not sound.
bool applyCounts(Call& c, const Json& ni, Group& g) {
  if (!ni.is_object()) {
    ReplyError(c.res, 400, "BAD_REQUEST", "NumberInstances must be an object.");
    return false;
  }
  // All changes go to a copy, so a refused request leaves `g` as it was, even when an earlier
  // count was already read.
  Group next = g;
  for (auto [key, field] : {std::pair{"Desired", &Group::desired}, {"Max", &Group::max}, {"Min", &Group::min}}) {
    if (!ni.contains(key)) continue;
    if (!readCount(ni[key], next.*field)) {
      ReplyError(c.res, 400, "BAD_REQUEST", std::string("The instance count ") + key + " is not a number.");
      return false;
    }
  }
  // A new bound given without Desired pulls the present desired count along: with 4 desired,
  // {"Max": 2} lowers it to 2, and with 1 desired, {"Min": 3} raises it to 3. A Desired given in
  // the request is never adjusted, only checked below.
  if (ni.contains("Max") && !ni.contains("Desired") && next.desired > next.max) next.desired = next.max;
  if (ni.contains("Min") && !ni.contains("Desired") && next.desired < next.min) next.desired = next.min;
  if (next.min > next.max || next.desired < next.min || next.desired > next.max) {
    ReplyError(c.res, 400, "BAD_REQUEST", "The instance counts must satisfy Min <= Desired <= Max.");
    return false;
  }
  g = next;
  return true;
}

// A negative limit means no limit. Reaching a limit exactly is allowed: with three containers of
// 256 and a memory limit of 1024, one more of 256 fits (1024) and two do not (1280).
bool quotaAllows(const Space& s, long extraContainers, long memoryEach) {
  long count = static_cast<long>(s.containers.size()), memory = 0;
  for (const auto& c : s.containers) memory += c.memory;
  if (s.limits.containers >= 0 && count + extraContainers > s.limits.containers) return false;
  return s.limits.memory_MB < 0 || memory + extraContainers * memoryEach <= s.limits.memory_MB;
}

// Looks through every group of the space, the asking one included, so mapping a route a second
// time to the same group is a conflict as well.
bool routeTaken(const Space& s, const Route& r) {
  for (const auto& g : s.groups)
    for (const auto& have : g.routes)
      if (have.host == r.host && have.domain == r.domain) return true;
  return false;
}

// Volumes are named NAME:PATH; NAME must be a volume of the space.
bool checkVolumes(Call& c, Space& s, const Json& volumes) {
  // The elements are read as text without a check, so stringListOrNull must have accepted the list
  // before.
  if (volumes.is_null()) return true;
  for (const auto& v : volumes) {
    std::string text = v.get<std::string>();
    // The first colon separates the parts: "data:/mnt:ro" is the volume "data" with the path
    // "/mnt:ro". Both ":/mnt" and "data:" are refused.
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
      ReplyError(c.res, 400, "BAD_REQUEST", "The volume '" + text + "' is not NAME:PATH.");
      return false;
    }
    if (!s.findVolume(text.substr(0, colon))) {
      ReplyError(c.res, 404, "NOT_FOUND", "The volume '" + text.substr(0, colon) + "' was not found.");
      return false;
    }
  }
  return true;
}

void createGroup(Call& c) {
  Json body;
  if (!parseBody(c, body)) return;
  // The token matters here only when an API key comes with it. Without a key the request goes on,
  // and naming an application then merely adds a warning to the reply.
  bool keyGiven = c.req.has_header("X-API-Key");
  if (keyGiven && !TokenAccepted(c.sim.opts, c.req.get_header_value("X-CF-Token"))) {
    ReplyError(c.res, 401, "UNAUTHORIZED", "The access token was not accepted.");
    return;
  }
  Group g;
  g.name = TextMember(body, "Name");
  g.image = TextMember(body, "Image");
  if (g.name.empty() || g.image.empty()) {
    ReplyError(c.res, 400, "BAD_REQUEST", "A group needs a Name and an Image.");
    return;
  }
  // A name is one path segment of the group's address: no "/" and no control characters.
  if (std::any_of(g.name.begin(), g.name.end(),
                  [](unsigned char ch) { return ch == '/' || ch < 0x20 || ch == 0x7f; })) {
    ReplyError(c.res, 400, "BAD_REQUEST", "A group name cannot hold '/' or control characters.");
    return;
  }
  // The type is tested first because reading a text or null member as a long would throw. A
  // missing Memory counts as 256; unlike the instance counts, "512" as text is refused.
  if (!body.value("Memory", Json(256)).is_number_integer() ||
      std::find(kMemoryFlavors.begin(), kMemoryFlavors.end(), body.value("Memory", 256L)) == kMemoryFlavors.end()) {
    ReplyError(c.res, 400, "BAD_REQUEST", "The memory size is not one of the allowed sizes.");
    return;
  }
  g.memory = body.value("Memory", 256L);
  g.env = body.value("Env", Json());
  g.volumes = body.value("Volumes", Json());
  g.cmd = body.value("Cmd", Json::array());
  if (!stringListOrNull(g.env) || !stringListOrNull(g.volumes) || !stringListOrNull(g.cmd)) {
    ReplyError(c.res, 400, "BAD_REQUEST", "Env, Volumes and Cmd must be lists of text.");
    return;
  }
  // A missing Cmd is already an empty list; this gives an explicit null the same form.
  if (g.cmd.is_null()) g.cmd = Json::array();
  if (body.contains("Port") && !body["Port"].is_number_integer()) {
    ReplyError(c.res, 400, "BAD_REQUEST", "Port must be a number.");
    return;
  }
  g.port = body.value("Port", 0L);
  // A missing Autorecovery means "false". The fallback "?" is neither allowed word, so it ends in
  // the 400 below.
  std::string autoText = body.contains("Autorecovery") ? TextMember(body, "Autorecovery", "?") : "false";
  if (autoText != "true" && autoText != "false") {
    ReplyError(c.res, 400, "BAD_REQUEST", "Autorecovery must be \"true\" or \"false\".");
    return;
  }
  g.autorecovery = autoText == "true";
  // A placeholder: the Max filled in below replaces it before the counts are compared. Max follows
  // Desired when only that is given, so {"Desired": 3} yields a maximum of 3; with neither given
  // it is "2", which readCount takes as text. A NumberInstances that is no object is left for
  // applyCounts to refuse.
  g.max = -1;
  Json ni = body.value("NumberInstances", Json::object());
  if (ni.is_object() && !ni.contains("Max")) ni["Max"] = ni.value("Desired", Json("2"));
  if (!applyCounts(c, ni, g)) return;
  Json warnings = Json::array();
  g.app = TextMember(body, "HalcyraApp");
  if (!g.app.empty() && !keyGiven) warnings.push_back("No API key was given: the application was not bound.");
  std::optional<Route> route;
  if (body.contains("Route")) {
    const Json& r = body["Route"];
    route = Route{TextMember(r, "host"), TextMember(r, "domain")};
    if (route->host.empty() || route->domain.empty()) {
      ReplyError(c.res, 400, "BAD_REQUEST", "A route needs a host and a domain.");
      return;
    }
  }
  c.sim.store.withSpace(c.space, [&](Space& s) {
    // Every check that needs the space comes before the group is stored, so a refused request adds
    // neither a group nor instances.
    if (s.findGroup(g.name)) return ReplyError(c.res, 409, "CONFLICT", "The group '" + g.name + "' already exists.");
    ImageRef image;
    if (!ParseImageRef(g.image, image) || !RegistryHolds(s, image, c.sim.opts.regHost))
      return ReplyError(c.res, 404, "IMAGE_NOT_FOUND", NotInRegistry(s, g.image, c.sim.opts.regHost));
    if (!checkVolumes(c, s, g.volumes)) return;
    if (route && routeTaken(s, *route))
      return ReplyError(c.res, 409, "CONFLICT", "The route '" + route->text() + "' is in use.");
    if (!quotaAllows(s, g.desired, g.memory))
      return ReplyError(c.res, 409, "QUOTA_EXCEEDED", "The group does not fit in the space's quota.");
    // The list receives a copy of `g`, so the id, the times and the route must be filled in before
    // push_back.
    g.id = c.sim.store.newId(32);
    g.created = g.updated = NowIso();
    if (route) g.routes.push_back(*route);
    s.groups.push_back(g);
    c.sim.store.addInstances(s, g, g.desired);
    ReplyJson(c.res, 201, {{"Id", g.id}, {"Warnings", warnings}});
  });
}

void listGroups(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    // Starting from an array makes a space without groups answer [] and not null.
    Json out = Json::array();
    for (const auto& g : s.groups) out.push_back(g.toJson());
    ReplyJson(c.res, 200, out);
  });
}


void inspectGroup(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Group* g = s.findGroup(c.param(1));
    if (!g) return ReplyNotFound(c, "The group '" + c.param(1) + "'");
    ReplyJson(c.res, 200, g->toJson());
  });
}

void removeGroup(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Group* g = s.findGroup(c.param(1));
    if (!g) return ReplyNotFound(c, "The group '" + c.param(1) + "'");
    // The instances go first, while `g` still points at the group. The erase then takes the
    // position, computed as the distance from data(), and `g` must not be used after it.
    c.sim.store.trimInstances(s, *g, 0);
    s.groups.erase(s.groups.begin() + (g - s.groups.data()));
    c.res.status = 204;
  });
}

void updateGroup(Call& c) {
  Json body;
  if (!parseBody(c, body)) return;
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Group* g = s.findGroup(c.param(1));
    if (!g) return ReplyNotFound(c, "The group '" + c.param(1) + "'");
    // Edits are gathered in a copy and written back at the end, so an error reply changes nothing.
    // The write-back replaces the whole group: anything set directly on `*g` in between would be
    // lost.
    Group next = *g;
    if (body.contains("Autorecovery")) {
      const Json& a = body["Autorecovery"];
      // Only the texts "true" and "false" are accepted; a JSON boolean is refused.
      if (!a.is_string() || (a != "true" && a != "false"))
        return ReplyError(c.res, 400, "BAD_REQUEST", "Autorecovery must be \"true\" or \"false\".");
      next.autorecovery = a == "true";
    }
    if (!applyCounts(c, body.value("NumberInstances", Json::object()), next)) return;
    // Only growth is checked, and only for the difference: going from 2 to 5 asks for 3 more
    // containers. Shrinking is thus possible even in a space that is over its quota.
    if (next.desired > g->desired && !quotaAllows(s, next.desired - g->desired, next.memory))
      return ReplyError(c.res, 409, "QUOTA_EXCEEDED", "The group does not fit in the space's quota.");
    // The two calls take different numbers: addInstances gets how many to add (2 to 5 passes 3),
    // trimInstances the new total (5 to 2 passes 2).
    if (next.desired > g->desired) c.sim.store.addInstances(s, next, next.desired - g->desired);
    if (next.desired < g->desired) c.sim.store.trimInstances(s, next, next.desired);
    next.updated = NowIso();
    next.status = "UPDATE_COMPLETE";
    *g = next;
    c.res.status = 204;
  });
}

void instances(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    std::string group = c.req.get_param_value("group");
    // An unknown group is answered with 404, so an empty list means that the group exists but has
    // no instances.
    if (c.req.has_param("group") && !s.findGroup(group)) return ReplyNotFound(c, "The group '" + group + "'");
    Json out = Json::array();
    const auto publicIps = s.publicIps();
    for (const auto& ct : s.containers) {
      if (c.req.has_param("group") && ct.groupName != group) continue;
      auto ip = publicIps.find(ct.id);
      // A container without a public address is listed with an empty one.
      out.push_back(ct.toJson(ip == publicIps.end() ? std::string() : ip->second));
    }
    ReplyJson(c.res, 200, out);
  });
}

void mapRoute(Call& c, bool map) {
  Json body;
  if (!parseBody(c, body)) return;
  Route r{TextMember(body, "host"), TextMember(body, "domain")};
  if (r.host.empty() || r.domain.empty())
    return ReplyError(c.res, 400, "BAD_REQUEST", "A route needs a host and a domain.");
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Group* g = s.findGroup(c.param(1));
    if (!g) return ReplyNotFound(c, "The group '" + c.param(1) + "'");
    // This search covers only the named group and serves unmapping; mapping relies on routeTaken,
    // which covers the whole space.
    auto it = std::find_if(g->routes.begin(), g->routes.end(),
                           [&](const Route& have) { return have.host == r.host && have.domain == r.domain; });
    if (map) {
      if (routeTaken(s, r)) return ReplyError(c.res, 409, "CONFLICT", "The route '" + r.text() + "' is in use.");
      g->routes.push_back(r);
      return ReplyJson(c.res, 201, {{"Id", g->id}, {"Route", r.text()}});
    }
    // A route that belongs to another group also ends here, so one group cannot unmap another's
    // route.
    if (it == g->routes.end()) return ReplyNotFound(c, "The route '" + r.text() + "' of group '" + g->name + "'");
    g->routes.erase(it);
    ReplyJson(c.res, 200, {{"Id", g->id}, {"Route", r.text()}});
  });
}

}  // namespace

// createGroup does its own token check, which depends on the API key header. Mapping and unmapping
// share one handler and differ only in the flag passed.
std::vector<RouteDef> GroupRoutes() {
  return {
      {"GET", "/v3/containers/groups", TokenRule::Required, listGroups},
      {"POST", "/v3/containers/groups", TokenRule::Ignored, createGroup},
      {"GET", "/v3/containers/groups/([^/]+)", TokenRule::Required, inspectGroup},
      {"DELETE", "/v3/containers/groups/([^/]+)", TokenRule::Required, removeGroup},
      {"PATCH", "/v3/containers/groups/([^/]+)", TokenRule::Optional, updateGroup},
      {"POST", "/v3/containers/groups/([^/]+)/maproute", TokenRule::Ignored, [](Call& c) { mapRoute(c, true); }},
      {"POST", "/v3/containers/groups/([^/]+)/unmaproute", TokenRule::Ignored, [](Call& c) { mapRoute(c, false); }},
      {"GET", "/v3/containers/json", TokenRule::Required, instances},
  };
}

}  // namespace qc::sim
