/*
 * Turns groups, containers and usage into the service's JSON, looks records up within a space, and
 * creates or removes a group's container instances. A Store maps space ids to Space records, made
 * on first use with the limits from the options. Nothing here takes the store's mutex: callers
 * come in through withSpace or withAll, and must not call either again from inside, since the
 * mutex is not recursive.
 */
#include "state.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>

namespace qc::sim {

// Uses gmtime_r, which fills a local struct, because gmtime's shared buffer could be overwritten
// by another thread. 86399 gives "1970-01-01T23:59:59Z".
std::string IsoTime(std::int64_t epoch) {
  std::time_t t = static_cast<std::time_t>(epoch);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string NowIso() { return IsoTime(NowEpoch()); }

std::int64_t NowEpoch() { return static_cast<std::int64_t>(std::time(nullptr)); }

Json Group::toJson() const {
  // Built by appending: `"," + text` made GCC 12 at -O3 report a false -Wrestrict overlap.
  std::string routeText;
  // Routes are joined by commas without spaces, as in "a.x,b.x"; a group without routes gets an
  // empty string.
  for (const auto& r : routes) {
    if (!routeText.empty()) routeText += ',';
    routeText += r.text();
  }
  // Json is an ordered type, so the keys go out in the order written here. Autorecovery is sent as
  // text, not as a JSON boolean.
  Json j = {{"Autorecovery", autorecovery ? "true" : "false"},
            {"Cmd", cmd},
            {"Creation_time", created},
            {"Env", env},
            {"Id", id},
            {"Image", image},
            {"Memory", memory},
            {"Name", name},
            {"NumberInstances", {{"Desired", desired}, {"Max", max}, {"Min", min}}},
            {"Port", port},
            {"Routes", routeText},
            {"Status", status},
            {"Updated_time", updated},
            {"Volumes", volumes}};
  if (!app.empty()) j["HalcyraApp"] = app;
  return j;
}

// The public address is passed in because bindings are kept in the space's list of addresses, not
// in the container. VCPU is a whole-number division: 256 MB gives 4.
Json Container::toJson(const std::string& publicIp) const {
  return {{"Command", command},
          {"ContainerState", state},
          {"Created", created},
          {"Group", {{"Id", groupId}, {"Name", groupName}}},
          {"Id", id},
          {"Image", image},
          {"ImageId", "sha256:" + id.substr(0, 12)},
          {"Memory", memory},
          {"Name", name},
          {"Names", Json::array({name})},
          {"NetworkSettings", {{"IpAddress", ip}, {"PublicIpAddress", publicIp}}},
          {"Ports", ports},
          {"SizeRootFs", 0},
          {"SizeRw", 0},
          {"Status", state},
          {"VCPU", memory / 64}};
}

Group* Space::findGroup(const std::string& name) { return groups.find(name); }

Container* Space::findContainer(const std::string& ref) {
  if (ref.empty()) return nullptr;
  if (Container* exact = containers.find(ref)) return exact;
  // Short references match only as a full id or name, so "abc" does not pick a container whose id
  // merely starts that way.
  if (ref.size() < 4) return nullptr;
  return containers.findByPrefix(ref);  // nullptr when ambiguous
}

FloatingIp* Space::findIp(const std::string& address) { return ips.find(address); }

Volume* Space::findVolume(const std::string& name) { return volumes.find(name); }

// The id must not be empty: an unbound address has an empty containerId and would match it.
std::string Space::publicIpOf(const std::string& containerId) const {
  for (const auto& ip : ips)
    if (ip.containerId == containerId) return ip.address;
  return "";
}

std::unordered_map<std::string, std::string> Space::publicIps() const {
  std::unordered_map<std::string, std::string> byContainer;
  // emplace keeps the entry already there, so a container with two addresses shows the first, the
  // same one publicIpOf returns.
  for (const auto& ip : ips)
    if (!ip.containerId.empty()) byContainer.emplace(ip.containerId, ip.address);
  return byContainer;
}

Json Space::usageJson() const {
  long memory = 0, vcpu = 0, running = 0;
  for (const auto& c : containers) {
    memory += c.memory;
    // The division is done per container, before adding up: two containers of 96 MB count 1 + 1 =
    // 2, not 192 / 64 = 3.
    vcpu += c.memory / 64;
    if (c.state == "Running") ++running;
  }
  Json sizes = Json::array();
  // Doubling from 64 to 16384 gives nine sizes, with 1 to 256 vcpu.
  for (long mb = 64; mb <= 16384; mb *= 2) sizes.push_back({{"memory_MB", mb}, {"vcpu", mb / 64}});
  return {{"AvailableSizes", sizes},
          {"Limits",
           {{"containers", limits.containers},
            {"floating_ips", limits.floating_ips},
            {"memory_MB", limits.memory_MB},
            {"vcpu", limits.vcpu}}},
          {"Usage",
           {{"containers", static_cast<long>(containers.size())},
            {"floating_ips", static_cast<long>(ips.size())},
            {"memory_MB", memory},
            {"running", running},
            {"vcpu", vcpu}}}};
}

// Call with the lock held. std::map does not move its elements, so the reference stays valid while
// other spaces are added, until reset clears them.
Space& Store::spaceLocked(const std::string& id) {
  auto it = spaces_.find(id);
  if (it != spaces_.end()) return it->second;
  Space& s = spaces_[id];
  s.id = id;
  s.limits = opts_.limits;
  if (!opts_.namespaceAll.empty()) s.ns = opts_.namespaceAll;
  return s;
}

// References to spaces are dead after this. The address counters keep running, so new addresses
// carry on from where they were.
void Store::reset() {
  spaces_.clear();
  messages_.clear();
}

std::string Store::newId(size_t hexChars) {
  // Each thread seeds its own generator once. The result is not compared with ids in use;
  // uniqueness rests on the length asked for.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char* digits = "0123456789abcdef";
  std::string out;
  while (out.size() < hexChars) out += digits[rng() % 16];
  return out;
}

std::string Store::newPublicIp() {
  // Addresses from the documentation range: shown to users, never contacted.
  static const char* ranges[] = {"203.0.113.", "198.51.100."};
  // Counts through 500 addresses: n = 0 to 249 give endings 2 to 251 in the first range, n = 250
  // starts the second at 2, and the 501st call begins again.
  std::uint64_t n = publicCounter_++ % 500;
  return ranges[n / 250] + std::to_string(2 + n % 250);
}

std::string Store::newPrivateIp() {
  // The counter is raised first, so the first address ends in 0.3; a count of 250 moves on to 1.2.
  ++counter_;
  return "172.31." + std::to_string((counter_ / 250) % 250) + "." + std::to_string(2 + counter_ % 250);
}

// Numbering continues after the group's highest suffix: with web-1 and web-3 present the next is
// web-4. A number freed by trimInstances at the top end is used again.
void Store::addInstances(Space& s, const Group& g, long count) {
  long next = 1;
  for (const auto& c : s.containers) {
    if (c.groupId != g.id) continue;
    // The last dash is taken because the group's name may contain dashes itself.
    auto dash = c.name.rfind('-');
    if (dash != std::string::npos) next = std::max(next, std::atol(c.name.c_str() + dash + 1) + 1);
  }
  std::string command;  // appended word by word, as in Group::toJson
  for (const auto& w : g.cmd) {
    if (!command.empty()) command += ' ';
    // get throws when a word is not a string, so cmd must hold strings only.
    command += w.get<std::string>();
  }
  for (long i = 0; i < count; ++i) {
    Container c;
    c.id = newId(64);
    c.name = g.name + "-" + std::to_string(next++);
    c.image = g.image;
    c.groupId = g.id;
    c.groupName = g.name;
    c.ip = newPrivateIp();
    c.command = command;
    c.created = NowEpoch();
    c.memory = g.memory;
    if (g.port > 0) c.ports.push_back(g.port);
    c.stdoutLog = "Starting " + g.image + " as " + c.name + "\n";
    s.containers.push_back(std::move(c));
  }
}

// Walks from the end, so the instances added last go first. Nothing happens when the group has
// count or fewer.
void Store::trimInstances(Space& s, const Group& g, long count) {
  long have = 0;
  for (const auto& c : s.containers) have += c.groupId == g.id;
  for (auto it = s.containers.end(); have > count && it != s.containers.begin();) {
    --it;
    if (it->groupId != g.id) continue;
    // The address stays in the space and can be bound again. This comes before the erase, which
    // ends the life of the id compared here.
    for (auto& ip : s.ips)
      if (ip.containerId == it->id) ip.containerId.clear();
    it = s.containers.erase(it);
    --have;
  }
}

}  // namespace qc::sim
