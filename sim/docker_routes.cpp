// Enough of the Docker Engine API for the Docker CLI's version, info, ps and images over TLS.
// The caller's space is the one named by its client certificate.
#include <cstdio>
#include <set>

#include "route_kit.h"

namespace qc::sim {
namespace {

constexpr const char* kApiVersion = "1.41";
constexpr const char* kMinApiVersion = "1.24";

}  // namespace

std::string DockerPath(const std::string& path) { return "(?:/v1\\.[0-9]+)?" + path; }

// FNV-1a of the name, widened to 64 hex digits.
std::string DockerImageId(const std::string& image) {
  std::string out = "sha256:";
  std::uint64_t h = 1469598103934665603ULL;
  for (int round = 0; round < 4; ++round) {
    for (unsigned char ch : image + std::to_string(round)) h = (h ^ ch) * 1099511628211ULL;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    out += buf;
  }
  return out;
}

namespace {

void ping(Call& c) {
  c.res.set_header("API-Version", kApiVersion);
  c.res.set_header("OSType", "linux");
  c.res.set_header("Docker-Experimental", "false");
  c.res.set_header("Cache-Control", "no-cache, no-store, must-revalidate");
  ReplyText(c.res, 200, "OK");
}

void version(Call& c) {
  Json engine = {{"Name", "Engine"},
                 {"Version", "3.0.0-sim"},
                 {"Details",
                  {{"ApiVersion", kApiVersion},
                   {"Arch", "amd64"},
                   {"BuildTime", "2024-01-01T00:00:00.000000000+00:00"},
                   {"Experimental", "false"},
                   {"GitCommit", "qc-sim"},
                   {"GoVersion", "n/a"},
                   {"KernelVersion", "n/a"},
                   {"MinAPIVersion", kMinApiVersion},
                   {"Os", "linux"}}}};
  ReplyJson(c.res, 200,
            {{"Platform", {{"Name", "Qel Containers (simulated)"}}},
             {"Components", Json::array({engine})},
             {"Version", "3.0.0-sim"},
             {"ApiVersion", kApiVersion},
             {"MinAPIVersion", kMinApiVersion},
             {"GitCommit", "qc-sim"},
             {"GoVersion", "n/a"},
             {"Os", "linux"},
             {"Arch", "amd64"},
             {"KernelVersion", "n/a"},
             {"BuildTime", "2024-01-01T00:00:00.000000000+00:00"}});
}

void info(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    long running = 0;
    std::set<std::string> images;
    for (const auto& ct : s.containers) {
      running += ct.state == "Running";
      images.insert(ct.image);
    }
    long total = static_cast<long>(s.containers.size());
    ReplyJson(c.res, 200,
              {{"ID", "qc-sim"},
               {"Containers", total},
               {"ContainersRunning", running},
               {"ContainersPaused", 0},
               {"ContainersStopped", total - running},
               {"Images", static_cast<long>(images.size())},
               {"Driver", "qel"},
               {"DriverStatus", Json::array()},
               {"Plugins", {{"Volume", Json::array()}, {"Network", Json::array()}, {"Log", Json::array()}}},
               {"MemoryLimit", true},
               {"SwapLimit", false},
               {"CpuCfsPeriod", true},
               {"CpuCfsQuota", true},
               {"IPv4Forwarding", true},
               {"Debug", false},
               {"NFd", 0},
               {"NGoroutines", 0},
               {"SystemTime", NowIso()},
               {"LoggingDriver", "json-file"},
               {"CgroupDriver", "none"},
               {"NEventsListener", 0},
               {"KernelVersion", "n/a"},
               {"OperatingSystem", "Qel Containers (simulated)"},
               {"OSType", "linux"},
               {"Architecture", "x86_64"},
               {"IndexServerAddress", "https://" + c.sim.opts.regHost + "/v1/"},
               {"NCPU", s.limits.vcpu < 0 ? 0 : s.limits.vcpu},
               {"MemTotal", s.limits.memory_MB < 0 ? 0 : s.limits.memory_MB * 1024 * 1024},
               {"DockerRootDir", "/"},
               {"Name", "qc-sim"},
               {"Labels", Json::array({"space=" + s.id})},
               {"ExperimentalBuild", false},
               {"ServerVersion", "3.0.0-sim"},
               {"Runtimes", {{"runc", {{"path", "runc"}}}}},
               {"DefaultRuntime", "runc"},
               {"Swarm", {{"LocalNodeState", "inactive"}, {"ControlAvailable", false}}},
               {"LiveRestoreEnabled", false},
               {"Isolation", ""},
               {"SecurityOptions", Json::array()},
               {"Warnings", Json::array()}});
  });
}

void images(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    std::set<std::string> seen;
    Json out = Json::array();
    for (const auto& ct : s.containers) {
      if (!seen.insert(ct.image).second) continue;
      std::string tag = ct.image.find(':', ct.image.rfind('/') + 1) == std::string::npos ? ct.image + ":latest" : ct.image;
      out.push_back({{"Id", DockerImageId(ct.image)},
                     {"ParentId", ""},
                     {"RepoTags", Json::array({tag})},
                     {"RepoDigests", Json::array()},
                     {"Created", ct.created},
                     {"Size", 0},
                     {"SharedSize", -1},
                     {"VirtualSize", 0},
                     {"Labels", Json::object()},
                     {"Containers", -1}});
    }
    ReplyJson(c.res, 200, out);
  });
}

void inspectImage(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    std::string name = c.param(1);
    for (const auto& ct : s.containers) {
      if (ct.image != name && ct.image + ":latest" != name && DockerImageId(ct.image) != name) continue;
      return ReplyJson(c.res, 200,
                       {{"Id", DockerImageId(ct.image)},
                        {"RepoTags", Json::array({ct.image})},
                        {"RepoDigests", Json::array()},
                        {"Created", "2024-01-01T00:00:00Z"},
                        {"Os", "linux"},
                        {"Architecture", "amd64"},
                        {"Size", 0},
                        {"Config", {{"Cmd", Json::array()}, {"Env", Json::array()}}}});
    }
    ReplyJson(c.res, 404, {{"message", "No such image: " + name}});
  });
}

}  // namespace

std::vector<RouteDef> DockerRoutes() {
  using T = TokenRule;
  return {
      {"GET", DockerPath("/_ping"), T::Ignored, ping},
      {"GET", DockerPath("/version"), T::Ignored, version},
      {"GET", DockerPath("/info"), T::Ignored, info},
      {"GET", DockerPath("/images/json"), T::Ignored, images},
      {"GET", DockerPath("/images/(.+)/json"), T::Ignored, inspectImage},
  };
}

}  // namespace qc::sim
