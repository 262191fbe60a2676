// Containers through the Docker Engine API: list, inspect, logs, stop/start/restart,
// pause/unpause and remove. Containers are the instances of the space's groups and the single
// containers made through the Docker API, whose settings the engine's record holds.

#include "docker_kit.h"
#include "upgraded_stream.h"

namespace qc::sim {
namespace {

// These branches and the ones in dockerStatus read the same state names, so a new state has to be
// added to both. A name not listed here reads as "exited", which is how "Stopped" is shown.
std::string dockerState(const Container& ct) {
  if (ct.state == "Running") return "running";
  if (ct.state == "Paused") return "paused";
  if (ct.state == "Created") return "created";
  return "exited";
}

// The exit code is a fixed 0, in line with the status that wait answers and inspect reports.
std::string dockerStatus(const Container& ct) {
  if (ct.state == "Running") return "Up";
  if (ct.state == "Paused") return "Up (Paused)";
  if (ct.state == "Created") return "Created";
  return "Exited (0)";
}


// The published ports of a container as the list shows them: a group instance publishes its
// ports on its public address, a single container the ports it was created with.
Json listedPorts(const Space& s, const Container& ct, const EngineContainer* made) {
  Json ports = Json::array();
  if (made) {
    const Json exposed = MemberOr(made->config, "ExposedPorts", Json::object());
    for (const auto& [key, _] : exposed.items()) {
      // atol stops at the slash, so "80/tcp" gives port 80 and type "tcp". A key without a slash
      // counts as tcp.
      long privatePort = std::atol(key.c_str());
      std::string type = key.find('/') == std::string::npos ? "tcp" : key.substr(key.find('/') + 1);
      // The contains test has to come first: made is const, and reading a missing key of a const
      // Json object with [] is undefined behaviour.
      Json bound = made->bindings.contains(key) ? made->bindings[key] : Json::array();
      // An exposed port without a binding is listed once, with no public side. With bindings there
      // is one entry for each, so "80/tcp" bound to host ports 8080 and 8081 gives two entries.
      if (bound.empty()) ports.push_back({{"PrivatePort", privatePort}, {"Type", type}});
      for (const auto& b : bound)
        ports.push_back({{"IP", TextMember(b, "HostIp")},
                         {"PrivatePort", privatePort},
                         {"PublicPort", std::atol(TextMember(b, "HostPort").c_str())},
                         {"Type", type}});
    }
    return ports;
  }
  // Without a public address the ports are listed as private only. With one, the public port
  // number equals the private one, as an address maps no ports.
  std::string publicIp = s.publicIpOf(ct.id);
  for (long p : ct.ports) {
    if (publicIp.empty()) ports.push_back({{"PrivatePort", p}, {"Type", "tcp"}});
    else ports.push_back({{"IP", publicIp}, {"PrivatePort", p}, {"PublicPort", p}, {"Type", "tcp"}});
  }
  return ports;
}

// Null means that the container was not created through the Docker API; callers use that to tell a
// group instance from a single container. The pointer leads into the space's map, so use it only
// inside the withSpace callback and not after the entry is erased.
const EngineContainer* engineRecord(const Space& s, const Container& ct) {
  auto it = s.docker.containers.find(ct.id);
  return it == s.docker.containers.end() ? nullptr : &it->second;
}

// A group instance has no label settings of its own, so its group's name is given as its one
// label.
Json labelsOf(const Container& ct, const EngineContainer* made) {
  if (made) return MemberOr(made->config, "Labels", Json::object());
  return {{"group", ct.groupName}};
}

void list(Call& c) {
  bool all = QueryFlag(c, "all");
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Json out = Json::array();
    for (const auto& ct : s.containers) {
      // Without "all", paused containers are still listed, since they count as running; created
      // and stopped ones are left out.
      if (!all && ct.state != "Running" && ct.state != "Paused") continue;
      const EngineContainer* made = engineRecord(s, ct);
      out.push_back({{"Id", ct.id},
                     {"Names", Json::array({"/" + ct.name})},
                     {"Image", ct.image},
                     {"ImageID", ContainerImageId(s, ct, c.sim.opts.regHost)},
                     {"Command", ct.command},
                     {"Created", ct.created},
                     {"Ports", listedPorts(s, ct, made)},
                     {"Labels", labelsOf(ct, made)},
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
    if (!ct) return NoSuchContainer(c);
    const EngineContainer* made = engineRecord(s, *ct);
    Json ports = Json::object();
    // A null value marks a port that is exposed but not bound to the host. This map stands for
    // group instances only and is rebuilt below when there is a record.
    for (long p : ct->ports) ports[std::to_string(p) + "/tcp"] = nullptr;
    Json bindings = Json::object();
    // The keys set here also decide what the loop below copies from the record: a key added here
    // is overridden by the record's value, and a key the record lacks keeps this default.
    Json config = {{"Hostname", ct->id.substr(0, 12)},
                   {"Image", ct->image},
                   {"Tty", false},
                   {"Cmd", Json::array()},
                   {"Env", Json::array()},
                   {"Labels", labelsOf(*ct, made)}};
    if (made) {
      bindings = made->bindings;
      for (auto& [key, value] : config.items())
        if (made->config.contains(key)) value = made->config[key];
      // These settings have no default, so they appear only when the record holds them.
      for (const auto& key : {"Entrypoint", "ExposedPorts", "WorkingDir", "OpenStdin"})
        if (made->config.contains(key)) config[key] = made->config[key];
      // Rebuilt from the record because its keys carry the protocol, such as "53/udp", while the
      // map above marks every port as tcp.
      ports = Json::object();
      const Json exposed = MemberOr(made->config, "ExposedPorts", Json::object());
      for (const auto& [key, _] : exposed.items()) ports[key] = bindings.contains(key) ? bindings[key] : Json();
    }
    // A paused container reports both Running and Paused as true, so this is wider than the state
    // name alone.
    bool running = ct->state == "Running" || ct->state == "Paused";
    // Memory is kept in megabytes and answered in bytes: 256 becomes 268435456.
    ReplyJson(
        c.res, 200,
        {{"Id", ct->id},
         {"Created", IsoTime(ct->created)},
         {"Path", ct->command},
         {"Args", Json::array()},
         {"State",
          {{"Status", dockerState(*ct)},
           {"Running", running},
           {"Paused", ct->state == "Paused"},
           {"Restarting", false},
           {"OOMKilled", false},
           {"Dead", false},
           {"Pid", 0},
           {"ExitCode", 0},
           {"Error", ""},
           {"StartedAt", ct->state == "Created" ? "0001-01-01T00:00:00Z" : IsoTime(ct->created)},
           {"FinishedAt", "0001-01-01T00:00:00Z"}}},
         {"Image", ContainerImageId(s, *ct, c.sim.opts.regHost)},
         {"Name", "/" + ct->name},
         {"RestartCount", 0},
         {"Driver", "qel"},
         {"Platform", "linux"},
         {"HostConfig", {{"NetworkMode", "default"}, {"Memory", ct->memory * 1024 * 1024}, {"PortBindings", bindings}}},
         {"Mounts", Json::array()},
         {"Config", config},
         {"NetworkSettings",
          {{"IPAddress", ct->ip}, {"Ports", ports}, {"Networks", {{"default", {{"IPAddress", ct->ip}}}}}}}});
  });
}

void logs(Call& c) {
  auto wants = [&](const char* name) {
    std::string v = c.req.get_param_value(name);
    return v == "1" || v == "true";
  };
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Container* ct = s.findContainer(c.param(1));
    if (!ct) return NoSuchContainer(c);
    // The streams are not interleaved: the whole standard output goes out as frame 1, then the
    // whole standard error as frame 2. When neither is asked for, the answer is 200 with an empty
    // body.
    std::string body = (wants("stdout") ? MultiplexedFrame(1, ct->stdoutLog) : "") +
                       (wants("stderr") ? MultiplexedFrame(2, ct->stderrLog) : "");
    c.res.status = 200;
    c.res.set_content(body, "application/vnd.docker.multiplexed-stream");
  });
}

// A state change from one of the states in `from` to `to`; from any other state the answer
// is `otherwise`: 304 (nothing to do) or 409 (not possible).
void change(Call& c, std::initializer_list<const char*> from, const char* to, int otherwise) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Container* ct = s.findContainer(c.param(1));
    if (!ct) return NoSuchContainer(c);
    bool applies = false;
    // The state is a std::string, so this compares the text and not the pointers of the literals.
    for (const char* f : from) applies = applies || ct->state == f;
    if (applies) {
      ct->state = to;
      c.res.status = 204;
    } else if (otherwise == 304) {
      c.res.status = 304;
    } else {
      // The message gives the state in Docker's words: pausing a stopped container says that it is
      // "exited".
      ReplyJson(c.res, otherwise, {{"message", "Container " + c.param(1) + " is " + dockerState(*ct)}});
    }
  });
}

void remove(Call& c) {
  bool force = QueryFlag(c, "force");
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Container* ct = s.findContainer(c.param(1));
    if (!ct) return NoSuchContainer(c);
    // Paused counts as running here too. Created and stopped containers go without force.
    if ((ct->state == "Running" || ct->state == "Paused") && !force)
      return ReplyJson(c.res, 409,
                       {{"message", "You cannot remove a running container " + ct->id +
                                        ". Stop the container before attempting removal or force remove"}});
    // The public address stays in the space and is only detached, so that it no longer names a
    // container that is gone.
    for (auto& ip : s.ips)
      if (ip.containerId == ct->id) ip.containerId.clear();
    // This has to come before the erase below. ct points into the vector, and erasing shifts later
    // elements down, so ct->id could then be the id of the next container.
    s.docker.containers.erase(ct->id);
    // The pointer's distance from the start of the vector is the element's index, so ct must point
    // into s.containers itself and not to a copy.
    s.containers.erase(s.containers.begin() + (ct - s.containers.data()));
    c.res.status = 204;
  });
}

// The simulator's containers never end by themselves (a stop ends them with status 0), so a
// wait is answered at once with that status (the Docker CLI asks for it when it runs a container detached and
// does not use the answer).
void wait(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Container* ct = s.findContainer(c.param(1));
    if (!ct) return NoSuchContainer(c);
    ReplyJson(c.res, 200, {{"StatusCode", 0}, {"Error", nullptr}});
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
      {"POST", DockerPath(one + "/wait"), T::Ignored, wait},
      {"POST", DockerPath(one + "/stop"), T::Ignored,
       [](Call& c) {
         // A created container is not in the list, so stopping it gives 304 just as for one
         // already stopped.
         change(c, {"Running", "Paused"}, "Stopped", 304);
       }},
      {"POST", DockerPath(one + "/start"), T::Ignored,
       [](Call& c) {
         // Starting a paused container gives 304 and leaves it paused; only unpause or restart
         // sets it running.
         change(c, {"Stopped", "Created"}, "Running", 304);
       }},
      {"POST", DockerPath(one + "/restart"), T::Ignored,
       [](Call& c) {
         // All four states are listed, so a restart also sets paused and never started containers
         // running.
         change(c, {"Running", "Stopped", "Paused", "Created"}, "Running", 304);
       }},
      {"POST", DockerPath(one + "/pause"), T::Ignored, [](Call& c) { change(c, {"Running"}, "Paused", 409); }},
      {"POST", DockerPath(one + "/unpause"), T::Ignored, [](Call& c) { change(c, {"Paused"}, "Running", 409); }},
      {"DELETE", DockerPath(one), T::Ignored, remove},
  };
}

}  // namespace qc::sim
