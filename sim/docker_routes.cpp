// The Docker Engine API's ping, version and info over TLS.
// The caller's space is the one named by its client certificate.
#include <set>

#include "docker_kit.h"

namespace qc::sim {
namespace {

// Reported both in the ping header and in the version reply. A client picks the API version it
// will speak from these, so the two replies have to agree.
constexpr const char* kApiVersion = "1.41";
constexpr const char* kMinApiVersion = "1.24";

}  // namespace

// Makes the version prefix optional, so "/v1.41/info" and "/info" reach the same handler. The
// group is non-capturing on purpose: a capturing one would become the first capture and shift the
// image name that the tag and push handlers read with param(1). The minor number is not compared
// with the minimum version. It stands outside the unnamed namespace because the push routes build
// their patterns with it too.
std::string DockerPath(const std::string& path) { return "(?:/v1\\.[0-9]+)?" + path; }

namespace {

void ping(Call& c) {
  c.res.set_header("API-Version", kApiVersion);
  c.res.set_header("OSType", "linux");
  c.res.set_header("Docker-Experimental", "false");
  c.res.set_header("Cache-Control", "no-cache, no-store, must-revalidate");
  ReplyText(c.res, 200, "OK");
}

void version(Call& c) {
  // These values are written out again at the top level of the reply, as the engine's API has them
  // in both places. A change here needs the same change below.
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
  // The counts and the reply are made inside the callback, while the space is at hand, so they
  // describe one state of it.
  c.sim.store.withSpace(c.space, [&](Space& s) {
    long running = 0, paused = 0;
    std::set<std::string> images;  // the image store and the images the groups' instances run
    // Collected by id, so an image stored under two names counts once, and a container adds to the
    // count only when its image is not among the stored ones. Two stored images and three
    // containers that all run one of them give 2.
    for (const auto& image : s.docker.images) images.insert(image.id);
    for (const auto& ct : s.containers) {
      running += ct.state == "Running";
      paused += ct.state == "Paused";
      images.insert(ContainerImageId(s, ct, c.sim.opts.regHost));
    }
    // Stopped is what remains after the running and paused ones, whatever the state is called: 5
    // containers with 3 running and 1 paused report 1 stopped. The three figures therefore add up
    // to the total.
    long total = static_cast<long>(s.containers.size());
    // A negative limit is reported as 0 for both processors and memory. Memory is converted from
    // megabytes to bytes, so a limit of 512 becomes 536870912.
    ReplyJson(c.res, 200,
              {{"ID", "qc-sim"},
               {"Containers", total},
               {"ContainersRunning", running},
               {"ContainersPaused", paused},
               {"ContainersStopped", total - running - paused},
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

}  // namespace

std::vector<RouteDef> DockerRoutes() {
  using T = TokenRule;
  return {
      {"GET", DockerPath("/_ping"), T::Ignored, ping},
      {"GET", DockerPath("/version"), T::Ignored, version},
      {"GET", DockerPath("/info"), T::Ignored, info},
  };
}

}  // namespace qc::sim
