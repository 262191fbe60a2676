// Exec and attach through the Docker Engine API. The simulator runs no processes: where a
// process's output would be, the upgraded stream carries one line that says what would have
// run and where, and then ends, as a process that has exited; its exit code is 0. Resizing a
// terminal is accepted and changes nothing.
#include "docker_kit.h"
#include "upgraded_stream.h"

namespace qc::sim {
namespace {

void noSuchExec(Call& c) { DockerError(c, 404, "No such exec instance: " + c.param(1)); }

std::string words(const Json& list) {
  std::string text;
  for (const auto& w : list) {
    if (!w.is_string()) continue;
    if (!text.empty()) text += ' ';
    text += w.get_ref<const std::string&>();
  }
  return text;
}

// The stand-in for a process's output, as a terminal (line end "\r\n") or the multiplexed
// stream (standard output) shows it.
std::string standIn(const std::string& line, bool tty) {
  return tty ? line + "\r\n" : MultiplexedFrame(1, line + "\n");
}

Json bodyObject(const Call& c) {
  Json body = Json::parse(c.req.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

// POST /containers/C/exec: an exec instance in a running container.
void createExec(Call& c) {
  Json body = bodyObject(c);
  Json cmd = MemberOr(body, "Cmd", Json::array());
  if (cmd.empty()) return DockerError(c, 400, "No exec command specified");
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Container* ct = s.findContainer(c.param(1));
    if (!ct) return NoSuchContainer(c);
    if (ct->state != "Running") return DockerError(c, 409, "Container " + ct->id + " is not running");
    std::string id = c.sim.store.newId(64);
    s.docker.execs[id] = {ct->id, cmd, body.value("Tty", false)};
    ReplyJson(c.res, 201, {{"Id", id}});
  });
}

// POST /exec/ID/start: the upgraded stream with the stand-in line; detached, nothing to show.
void startExec(Call& c) {
  Json body = bodyObject(c);
  std::string line;
  bool tty = false, found = false;
  c.sim.store.withSpace(c.space, [&](Space& s) {
    auto it = s.docker.execs.find(c.param(1));
    if (it == s.docker.execs.end()) return;
    found = true;
    tty = it->second.tty;
    const Container* ct = s.findContainer(it->second.containerId);
    line = "qc-sim runs no processes: in " + (ct ? ct->name : it->second.containerId) +
           " this would have run: " + words(it->second.cmd);
  });
  if (!found) return noSuchExec(c);
  if (body.value("Detach", false)) {
    c.res.status = 200;
    return;
  }
  ReplyUpgradedStream(c, standIn(line, tty), tty);
}

// GET /exec/ID/json: an exec that has ended with exit code 0.
void inspectExec(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    auto it = s.docker.execs.find(c.param(1));
    if (it == s.docker.execs.end()) return noSuchExec(c);
    const EngineExec& exec = it->second;
    Json args = exec.cmd.size() > 1 ? Json(exec.cmd.begin() + 1, exec.cmd.end()) : Json::array();
    ReplyJson(c.res, 200,
              {{"ID", it->first},
               {"Running", false},
               {"ExitCode", 0},
               {"ProcessConfig",
                {{"tty", exec.tty}, {"entrypoint", exec.cmd.empty() ? Json("") : exec.cmd[0]}, {"arguments", args}}},
               {"OpenStdin", false},
               {"OpenStderr", true},
               {"OpenStdout", true},
               {"CanRemove", false},
               {"ContainerID", exec.containerId},
               {"DetachKeys", ""},
               {"Pid", 0}});
  });
}

// POST /containers/C/attach: the container's command as the stand-in line.
void attach(Call& c) {
  std::string line;
  bool tty = false, found = false;
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Container* ct = s.findContainer(c.param(1));
    if (!ct) return;
    found = true;
    auto made = s.docker.containers.find(ct->id);
    if (made != s.docker.containers.end()) tty = made->second.config.value("Tty", false);
    line = "qc-sim runs no processes: " + ct->name + " would have run: " + ct->command;
  });
  if (!found) return NoSuchContainer(c);
  ReplyUpgradedStream(c, standIn(line, tty), tty);
}

void resizeContainer(Call& c) {
  bool found = c.sim.store.withSpace(c.space, [&](Space& s) { return s.findContainer(c.param(1)) != nullptr; });
  if (!found) return NoSuchContainer(c);
  c.res.status = 200;
}

void resizeExec(Call& c) {
  bool found = c.sim.store.withSpace(c.space, [&](Space& s) { return s.docker.execs.count(c.param(1)) > 0; });
  if (!found) return noSuchExec(c);
  c.res.status = 200;
}

}  // namespace

std::vector<RouteDef> DockerExecRoutes() {
  using T = TokenRule;
  const std::string one = "/containers/([^/]+)";
  return {
      {"POST", DockerPath(one + "/exec"), T::Ignored, createExec},
      {"POST", DockerPath(one + "/attach"), T::Ignored, attach},
      {"POST", DockerPath(one + "/resize"), T::Ignored, resizeContainer},
      {"POST", DockerPath("/exec/([^/]+)/start"), T::Ignored, startExec},
      {"GET", DockerPath("/exec/([^/]+)/json"), T::Ignored, inspectExec},
      {"POST", DockerPath("/exec/([^/]+)/resize"), T::Ignored, resizeExec},
  };
}

}  // namespace qc::sim
