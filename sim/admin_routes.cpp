/*
 * Serves the simulator's control endpoints under /admin, through which a test sets up state,
 * injects faults and looks at what happened. A static table pairs each method and path pattern
 * with a handler, and RegisterAdminRoutes binds them all to one shared SimParts. Handlers that
 * take a body pass it through parseJson first and stop if it has already replied with an error.
 * The store is reached only inside withAll or withSpace callbacks, while faults, the request log
 * and the handshake counts are called directly. Replies are JSON, or a bare 204 where there is
 * nothing to return.
 */
#include "admin_routes.h"

#include "faults.h"
#include "handshakes.h"
#include "namespace_registry.h"
#include "request_log.h"

namespace qc::sim {
namespace {

constexpr const char* kDefaultSpace = "space-guid";

using Handler = std::function<void(SimParts&, const httplib::Request&, httplib::Response&)>;

// On false the 400 reply is already written, so the caller must return without touching `res`.
// Parsing runs with exceptions off: bad input, an empty body included, comes back as a discarded
// value instead of a throw.
bool parseJson(const httplib::Request& req, httplib::Response& res, Json& out) {
  out = Json::parse(req.body, nullptr, false);
  if (!out.is_discarded()) return true;
  ReplyError(res, 400, "BAD_REQUEST", "The body is not JSON.");
  return false;
}

// An absent parameter reads as empty text, so leaving `space` out and sending `space=` both give
// the default space.
std::string spaceParam(const httplib::Request& req) {
  std::string s = req.get_param_value("space");
  return s.empty() ? kDefaultSpace : s;
}

// Entries are added one at a time. An id of 0 from Add means it refused the entry and put the
// reason in `error`; the loop ends there, with the entries before it already added.
void addFaults(SimParts& sim, const httplib::Request& req, httplib::Response& res) {
  Json body;
  if (!parseJson(req, res, body)) return;
  Json ids = Json::array();
  Json list = AsList(body);
  for (const auto& one : list) {
    std::string error;
    int id = sim.faults.Add(one, error);
    if (!id) return ReplyError(res, 400, "BAD_REQUEST", error);
    ids.push_back(id);
  }
  ReplyJson(res, 201, {{"ids", ids}});
}

// Collects the whole list before entering the store, so one bad entry leaves the messages as they
// were: `[{"message":"a"},{"x":1}]` gets a 400 and adds nothing. A message without a date takes
// the current time.
void addMessages(SimParts& sim, const httplib::Request& req, httplib::Response& res) {
  Json body;
  if (!parseJson(req, res, body)) return;
  std::vector<Message> add;
  Json list = AsList(body);
  for (const auto& m : list) {
    if (!m.is_object() || !m.contains("message"))
      return ReplyError(res, 400, "BAD_REQUEST", "A message is {\"message\": TEXT, \"created_date\": TEXT}.");
    add.push_back({TextMember(m, "message"), TextMember(m, "created_date", NowIso())});
  }
  sim.store.withAll([&](Store& s) { s.messages().insert(s.messages().end(), add.begin(), add.end()); });
  ReplyJson(res, 201, {{"added", add.size()}});
}

// Issues a new key pair for the space and returns it with the CA and server certificates and the
// registry host, so one reply holds both halves of the client's identity.
void clientCert(SimParts& sim, const httplib::Request& req, httplib::Response& res) {
  KeyPairPem issued;
  std::string error;
  if (!sim.ca.IssueClient(spaceParam(req), issued, error)) return ReplyError(res, 500, "INTERNAL", error);
  ReplyJson(res, 201,
            {{"ca_cert", sim.ca.caPem()},
             {"server_cert", sim.ca.serverCertPem()},
             {"user_cert", issued.certPem},
             {"user_key", issued.keyPem},
             {"reg_host", sim.opts.regHost}});
}

// The space is named by the pattern's capture group. The reply is built inside the callback
// because `s` is only lent to it.
void dumpSpace(SimParts& sim, const httplib::Request& req, httplib::Response& res) {
  sim.store.withSpace(req.matches[1].str(), [&](Space& s) {
    Json groups = Json::array(), containers = Json::array(), ips = Json::array(), volumes = Json::array();
    for (const auto& g : s.groups) groups.push_back(g.toJson());
    // Looked up once for all containers, keyed by container id; a container with no entry is
    // written with an empty address.
    const auto publicIps = s.publicIps();
    for (const auto& c : s.containers) {
      auto ip = publicIps.find(c.id);
      Json j = c.toJson(ip == publicIps.end() ? std::string() : ip->second);
      // Holds the stored texts only; a log generated from "stdout_bytes" is not expanded here.
      j["Logs"] = {{"stdout", c.stdoutLog}, {"stderr", c.stderrLog}};
      containers.push_back(j);
    }
    for (const auto& ip : s.ips) ips.push_back({{"address", ip.address}, {"container", ip.containerId}});
    for (const auto& v : s.volumes) volumes.push_back(v.name);
    // A space without a namespace shows null, the same value seedSpace takes to clear it.
    ReplyJson(res, 200,
              {{"space", s.id},
               {"namespace", s.ns ? Json(*s.ns) : Json()},
               {"groups", groups},
               {"containers", containers},
               {"ips", ips},
               {"volumes", volumes},
               {"usage", s.usageJson()}});
  });
}

// Seeds a space: {"namespace": TEXT|null, "limits": {...}, "volumes": [NAME...],
// "groups": [{"name": N, "image": I, "instances": K}...],
// "ips": [{"address": A, "container": REF}...],
// "logs": {REF: {"stdout": T, "stderr": T, "stdout_bytes": BYTES}},
// "images": [REFERENCE...]}. Each image is put in the registry as though the space had pushed
// it (a reference naming the registry host or none). Groups are made as they
// are without the quota check, with K instances (default 0); "stdout_bytes" makes the
// standard-output log a generated text of that size, made as it is sent.
void seedSpace(SimParts& sim, const httplib::Request& req, httplib::Response& res) {
  Json body;
  if (!parseJson(req, res, body)) return;
  if (!body.is_object()) return ReplyError(res, 400, "BAD_REQUEST", "The body is a JSON object.");
  // Carries a problem out of the callback. Except for the entry concerned, seeding goes on after
  // one, and a later problem replaces an earlier one, so the 404 names the last.
  std::string problem;
  // Groups must come before addresses and logs, which may refer to containers that addInstances
  // has just made.
  sim.store.withAll([&](Store& store) {
    Space& s = store.spaceLocked(req.matches[1].str());
    // Leaving the member out keeps the current namespace; null, or anything else that is not text,
    // clears it.
    if (body.contains("namespace"))
      s.ns = body["namespace"].is_string() ? std::optional<std::string>(body["namespace"].get<std::string>())
                                           : std::nullopt;
    // Each limit defaults to its present value, so `{"vcpu": 4}` changes that one and keeps the
    // other three.
    if (body.contains("limits") && body["limits"].is_object()) {
      const Json& l = body["limits"];
      s.limits.containers = l.value("containers", s.limits.containers);
      s.limits.floating_ips = l.value("floating_ips", s.limits.floating_ips);
      s.limits.memory_MB = l.value("memory_MB", s.limits.memory_MB);
      s.limits.vcpu = l.value("vcpu", s.limits.vcpu);
    }
    Json volumes = MemberOr(body, "volumes", Json::array()), ips = MemberOr(body, "ips", Json::array()),
         logs = MemberOr(body, "logs", Json::object()), groups = MemberOr(body, "groups", Json::array());
    // Names the space already has are passed over, so seeding the same list twice adds nothing.
    for (const auto& v : volumes)
      if (v.is_string() && !s.findVolume(v.get<std::string>()))
        s.volumes.push_back({v.get<std::string>(), "/vol/" + s.id + "/" + v.get<std::string>(), NowIso()});
    for (const auto& each : groups) {
      Group g;
      g.name = TextMember(each, "name");
      g.image = TextMember(each, "image", "seeded-image");
      // An existing group is left as it is, without a problem being reported. This also covers a
      // name repeated within one request, as each group is stored before the next is looked up.
      if (g.name.empty() || s.findGroup(g.name)) continue;
      // value() throws on anything but an object, hence the test first.
      const long count = each.is_object() ? each.value("instances", 0L) : 0L;
      g.desired = g.max = count;
      g.id = store.newId(32);
      g.created = g.updated = NowIso();
      s.groups.push_back(g);
      store.addInstances(s, g, count);
    }
    for (const auto& each : MemberOr(body, "images", Json::array())) {
      ImageRef ref;
      std::string key =
          each.is_string() && ParseImageRef(each.get<std::string>(), ref) ? RegistryKey(ref, sim.opts.regHost) : "";
      // An empty key stands for every refusal: an entry that is not text, a reference that does
      // not parse, or one RegistryKey gives no key for. A key already present has its entry
      // replaced.
      if (key.empty()) problem = "not an image of the registry " + sim.opts.regHost + ": " + each.dump();
      else
        s.pushed[key] = {DockerImageId(key), {}, "", NowEpoch(), 0, {{"Cmd", Json::array()}, {"Env", Json::array()}}};
    }
    for (const auto& ip : ips) {
      std::string address = TextMember(ip, "address", store.newPublicIp()), ref = TextMember(ip, "container");
      // No reference means an unbound address and is no problem. An unknown reference is one, yet
      // the address is still added, unbound. An address the space already holds keeps its binding.
      Container* c = ref.empty() ? nullptr : s.findContainer(ref);
      if (!ref.empty() && !c) problem = "no container " + ref;
      if (!s.findIp(address)) s.ips.push_back({address, c ? c->id : ""});
    }
    // items() refers into `logs`, so `logs` has to outlive the loop.
    for (const auto& [ref, each] : logs.items()) {
      Container* c = s.findContainer(ref);
      if (!c) {
        problem = "no container " + ref;
        continue;
      }
      c->stdoutLog = TextMember(each, "stdout", c->stdoutLog);
      c->stderrLog = TextMember(each, "stderr", c->stderrLog);
      // Plain "stdout" text sets the generated size back to 0, so that an earlier size does not
      // linger. When both are given the size is kept, and an entry with only "stderr" leaves it
      // alone.
      if (each.is_object() && each.contains("stdout_bytes"))
        c->generatedStdoutBytes = each.value("stdout_bytes", std::int64_t{0});
      else if (each.is_object() && each.contains("stdout")) c->generatedStdoutBytes = 0;
    }
  });
  if (!problem.empty()) return ReplyError(res, 404, "NOT_FOUND", problem);
  res.status = 204;
}

struct AdminRoute {
  const char* method;
  const char* pattern;
  Handler handle;
};

// Built on first use and kept, so the references handed out stay valid. No two patterns of one
// method overlap, which leaves the order of entries free. `([^/]+)` takes exactly one path segment
// and reaches the handler as matches[1].
const std::vector<AdminRoute>& adminRoutes() {
  static const std::vector<AdminRoute> table = {
      {"GET", "/admin/health",
       [](SimParts&, const httplib::Request&, httplib::Response& res) {
         ReplyJson(res, 200, {{"ok", true}});
       }},
      {"POST", "/admin/faults", addFaults},
      {"GET", "/admin/faults",
       [](SimParts& sim, const httplib::Request&, httplib::Response& res) { ReplyJson(res, 200, sim.faults.List()); }},
      {"DELETE", "/admin/faults",
       [](SimParts& sim, const httplib::Request&, httplib::Response& res) {
         sim.faults.Clear();
         res.status = 204;
       }},
      {"POST", "/admin/messages", addMessages},
      {"DELETE", "/admin/messages",
       [](SimParts& sim, const httplib::Request&, httplib::Response& res) {
         sim.store.withAll([](Store& s) { s.messages().clear(); });
         res.status = 204;
       }},
      {"POST", "/admin/reset",
       [](SimParts& sim, const httplib::Request&, httplib::Response& res) {
         // The certificate authority and the options are not part of a reset.
         sim.store.withAll([](Store& s) { s.reset(); });
         sim.faults.Clear();
         sim.log.Clear();
         sim.handshakes.Clear();
         res.status = 204;
       }},
      {"POST", "/admin/client-cert", clientCert},
      {"GET", "/admin/requests",
       [](SimParts& sim, const httplib::Request&, httplib::Response& res) { ReplyJson(res, 200, sim.log.List()); }},
      {"DELETE", "/admin/requests",
       [](SimParts& sim, const httplib::Request&, httplib::Response& res) {
         sim.log.Clear();
         res.status = 204;
       }},
      {"GET", "/admin/connections",
       [](SimParts& sim, const httplib::Request&, httplib::Response& res) {
         ReplyJson(res, 200, sim.handshakes.Counts());
       }},
      {"DELETE", "/admin/connections",
       [](SimParts& sim, const httplib::Request&, httplib::Response& res) {
         sim.handshakes.Clear();
         res.status = 204;
       }},
      {"GET", "/admin/spaces/([^/]+)", dumpSpace},
      {"POST", "/admin/spaces/([^/]+)", seedSpace},
  };
  return table;
}

}  // namespace

// The handlers keep a reference to `sim`, which must therefore outlive the server; each holds its
// own copy of the table's function.
void RegisterAdminRoutes(httplib::Server& server, SimParts& sim) {
  for (const auto& route : adminRoutes()) {
    auto handler = [&sim, h = route.handle](const httplib::Request& req, httplib::Response& res) { h(sim, req, res); };
    std::string m = route.method;
    // A table entry with a method other than these three would be dropped silently, so a new
    // method needs its own branch here.
    if (m == "GET") server.Get(route.pattern, handler);
    else if (m == "POST") server.Post(route.pattern, handler);
    else if (m == "DELETE") server.Delete(route.pattern, handler);
  }
}

}  // namespace qc::sim
