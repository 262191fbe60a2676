// Containers through the Docker Engine API: list, inspect, logs, stop/start/restart,
// pause/unpause and remove. Containers are the instances of the space's groups.
#include <ctime>

#include "route_kit.h"

namespace qc::sim {
namespace {

std::string iso(std::int64_t epoch) {
  std::time_t t = static_cast<std::time_t>(epoch);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string dockerState(const Container& ct) {
  if (ct.state == "Running") return "running";
  if (ct.state == "Paused") return "paused";
  return "exited";
}

std::string dockerStatus(const Container& ct) {
  if (ct.state == "Running") return "Up";
  if (ct.state == "Paused") return "Up (Paused)";
  return "Exited (0)";
}

void noSuchContainer(Call& c) { ReplyJson(c.res, 404, {{"message", "No such container: " + c.param(1)}}); }

void list(Call& c) {
  bool all = c.req.get_param_value("all") == "1" || c.req.get_param_value("all") == "true";
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Json out = Json::array();
    for (const auto& ct : s.containers) {
      if (!all && ct.state != "Running") continue;
      Json ports = Json::array();
      std::string publicIp = s.publicIpOf(ct.id);
      for (long p : ct.ports) {
        if (publicIp.empty()) ports.push_back({{"PrivatePort", p}, {"Type", "tcp"}});
        else ports.push_back({{"IP", publicIp}, {"PrivatePort", p}, {"PublicPort", p}, {"Type", "tcp"}});
      }
      out.push_back({{"Id", ct.id},
                     {"Names", Json::array({"/" + ct.name})},
                     {"Image", ct.image},
                     {"ImageID", DockerImageId(ct.image)},
                     {"Command", ct.command},
                     {"Created", ct.created},
                     {"Ports", ports},
                     {"Labels", {{"group", ct.groupName}}},
                     {"State", dockerState(ct)},
                     {"Status", dockerStatus(ct)},
                     {"HostConfig", {{"NetworkMode", "default"}}},
                     {"NetworkSettings", {{"Networks", {{"default", {{"IPAddress", ct.ip}}}}}}},
                     {"Mounts", Json::array()}});
    }
    ReplyJson(c.res, 200, out);
  });
}

void inspect(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Container* ct = s.findContainer(c.param(1));
    if (!ct) return noSuchContainer(c);
    Json ports = Json::object();
    for (long p : ct->ports) ports[std::to_string(p) + "/tcp"] = nullptr;
    ReplyJson(c.res, 200,
              {{"Id", ct->id},
               {"Created", iso(ct->created)},
               {"Path", ct->command},
               {"Args", Json::array()},
               {"State",
                {{"Status", dockerState(*ct)},
                 {"Running", ct->state != "Stopped"},
                 {"Paused", ct->state == "Paused"},
                 {"Restarting", false},
                 {"OOMKilled", false},
                 {"Dead", false},
                 {"Pid", 0},
                 {"ExitCode", 0},
                 {"Error", ""},
                 {"StartedAt", iso(ct->created)},
                 {"FinishedAt", "0001-01-01T00:00:00Z"}}},
               {"Image", DockerImageId(ct->image)},
               {"Name", "/" + ct->name},
               {"RestartCount", 0},
               {"Driver", "qel"},
               {"Platform", "linux"},
               {"HostConfig", {{"NetworkMode", "default"}, {"Memory", ct->memory * 1024 * 1024}}},
               {"Mounts", Json::array()},
               {"Config",
                {{"Hostname", ct->id.substr(0, 12)},
                 {"Image", ct->image},
                 {"Tty", false},
                 {"Cmd", Json::array()},
                 {"Env", Json::array()},
                 {"Labels", {{"group", ct->groupName}}}}},
               {"NetworkSettings",
                {{"IPAddress", ct->ip}, {"Ports", ports}, {"Networks", {{"default", {{"IPAddress", ct->ip}}}}}}}});
  });
}

// The Docker stream framing of a container without terminal: per chunk one byte naming the
// stream (1 standard output, 2 standard error), three zero bytes and the length big-endian.
std::string frame(int stream, const std::string& text) {
  if (text.empty()) return "";
  std::string out = {static_cast<char>(stream), 0, 0, 0};
  uint32_t n = static_cast<uint32_t>(text.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xff));
  return out + text;
}

void logs(Call& c) {
  auto wants = [&](const char* name) {
    std::string v = c.req.get_param_value(name);
    return v == "1" || v == "true";
  };
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Container* ct = s.findContainer(c.param(1));
    if (!ct) return noSuchContainer(c);
    std::string body = (wants("stdout") ? frame(1, ct->stdoutLog) : "") + (wants("stderr") ? frame(2, ct->stderrLog) : "");
    c.res.status = 200;
    c.res.set_content(body, "application/vnd.docker.multiplexed-stream");
  });
}

// A state change from one of the states in `from` to `to`; from any other state the answer
// is `otherwise`: 304 (nothing to do) or 409 (not possible).
void change(Call& c, std::initializer_list<const char*> from, const char* to, int otherwise) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Container* ct = s.findContainer(c.param(1));
    if (!ct) return noSuchContainer(c);
    bool applies = false;
    for (const char* f : from) applies = applies || ct->state == f;
    if (applies) {
      ct->state = to;
      c.res.status = 204;
    } else if (otherwise == 304) {
      c.res.status = 304;
    } else {
      ReplyJson(c.res, otherwise, {{"message", "Container " + c.param(1) + " is " + dockerState(*ct)}});
    }
  });
}

void remove(Call& c) {
  bool force = c.req.get_param_value("force") == "1" || c.req.get_param_value("force") == "true";
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Container* ct = s.findContainer(c.param(1));
    if (!ct) return noSuchContainer(c);
    if (ct->state != "Stopped" && !force)
      return ReplyJson(c.res, 409, {{"message", "You cannot remove a running container " + ct->id +
                                                    ". Stop the container before attempting removal or force remove"}});
    for (auto& ip : s.ips)
      if (ip.containerId == ct->id) ip.containerId.clear();
    s.containers.erase(s.containers.begin() + (ct - s.containers.data()));
    c.res.status = 204;
  });
}

}  // namespace

std::vector<RouteDef> DockerContainerRoutes() {
  using T = TokenRule;
  const std::string one = "/containers/([^/]+)";
  return {
      {"GET", DockerPath("/containers/json"), T::Ignored, list},
      {"GET", DockerPath(one + "/json"), T::Ignored, inspect},
      {"GET", DockerPath(one + "/logs"), T::Ignored, logs},
      {"POST", DockerPath(one + "/stop"), T::Ignored, [](Call& c) { change(c, {"Running", "Paused"}, "Stopped", 304); }},
      {"POST", DockerPath(one + "/start"), T::Ignored, [](Call& c) { change(c, {"Stopped"}, "Running", 304); }},
      {"POST", DockerPath(one + "/restart"), T::Ignored,
       [](Call& c) { change(c, {"Running", "Stopped", "Paused"}, "Running", 304); }},
      {"POST", DockerPath(one + "/pause"), T::Ignored, [](Call& c) { change(c, {"Running"}, "Paused", 409); }},
      {"POST", DockerPath(one + "/unpause"), T::Ignored, [](Call& c) { change(c, {"Paused"}, "Running", 409); }},
      {"DELETE", DockerPath(one), T::Ignored, remove},
  };
}

}  // namespace qc::sim
