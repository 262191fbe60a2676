// In-memory state of the simulated service, one record per space ("X-Auth-Project-Id").
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "docker_engine.h"
#include "indexed_list.h"
#include "options.h"

namespace qc::sim {

using Json = nlohmann::ordered_json;

struct Route {
  std::string host, domain;
  std::string text() const { return host + "." + domain; }
};

struct Group {
  std::string id, name, image, created, updated, status = "CREATE_COMPLETE";
  long memory = 256;
  long port = 0;  // 0: none published
  long desired = 2, max = 2, min = 0;
  bool autorecovery = false;
  Json env = nullptr, volumes = nullptr, cmd = Json::array();
  std::vector<Route> routes;
  std::string app;  // bound application, when asked for
  Json toJson() const;
};

struct Container {
  std::string id, name, image, groupId, groupName, state = "Running", ip, command;
  std::int64_t created = 0;
  long memory = 256;
  std::vector<long> ports;
  std::string stdoutLog, stderrLog;
  // When above 0: the standard-output log is a made-up text of this many bytes, made piece by
  // piece as it is sent (GeneratedLogPiece), so a log of gigabytes is never held.
  std::int64_t generatedStdoutBytes = 0;
  Json toJson(const std::string& publicIp) const;  // the service's instance record
};

struct FloatingIp {
  std::string address, containerId;
};

struct Volume {
  std::string name, hostPath, created;
};

// The keys each kind of record is looked up by (IndexedList).
struct GroupKeys {
  static constexpr bool kSecondary = false;
  static const std::string& primary(const Group& g) { return g.name; }
};
struct ContainerKeys {
  static constexpr bool kSecondary = true;
  static const std::string& primary(const Container& c) { return c.id; }
  static const std::string& secondary(const Container& c) { return c.name; }
};
struct IpKeys {
  static constexpr bool kSecondary = false;
  static const std::string& primary(const FloatingIp& ip) { return ip.address; }
};
struct VolumeKeys {
  static constexpr bool kSecondary = false;
  static const std::string& primary(const Volume& v) { return v.name; }
};

struct Space {
  std::string id;
  std::optional<std::string> ns;
  IndexedList<Group, GroupKeys> groups;  // in creation order
  IndexedList<Container, ContainerKeys> containers;
  IndexedList<FloatingIp, IpKeys> ips;
  IndexedList<Volume, VolumeKeys> volumes;
  Limits limits;
  DockerEngine docker;  // images and the settings of containers made through the Docker API
  // The images pushed to the space's namespace in the registry, by "REGHOST/NAMESPACE/NAME:TAG".
  std::map<std::string, EngineImage> pushed;

  Group* findGroup(const std::string& name);
  // By exact id, exact name, or a unique id prefix of at least four characters.
  Container* findContainer(const std::string& ref);
  FloatingIp* findIp(const std::string& address);
  Volume* findVolume(const std::string& name);
  std::string publicIpOf(const std::string& containerId) const;
  // Container id -> its public address (the first bound), for listings of many containers:
  // one pass over the addresses instead of one per container.
  std::unordered_map<std::string, std::string> publicIps() const;
  Json usageJson() const;
};

struct Message {
  std::string message, created;
};

class Store {
 public:
  explicit Store(const Options& opts) : opts_(opts) {}

  // Runs `f` with the space (created on first use) under the store's lock.
  template <typename F>
  auto withSpace(const std::string& id, F&& f) {
    std::lock_guard<std::mutex> lock(mu_);
    return f(spaceLocked(id));
  }
  // Runs `f` with the whole store under its lock (namespace uniqueness, messages).
  template <typename F>
  auto withAll(F&& f) {
    std::lock_guard<std::mutex> lock(mu_);
    return f(*this);
  }

  Space& spaceLocked(const std::string& id);
  std::map<std::string, Space>& spaces() { return spaces_; }
  std::vector<Message>& messages() { return messages_; }
  const Options& options() const { return opts_; }
  void reset();

  // Fresh identifiers and addresses; callers hold the lock.
  std::string newId(size_t hexChars);
  std::string newPublicIp();
  std::string newPrivateIp();
  // Adds `count` instances of `g` to `s`, named after the group.
  void addInstances(Space& s, const Group& g, long count);
  // Removes the group's last instances down to `count`, unbinding their addresses.
  void trimInstances(Space& s, const Group& g, long count);

 private:
  std::mutex mu_;
  const Options& opts_;
  std::map<std::string, Space> spaces_;
  std::vector<Message> messages_;
  std::uint64_t counter_ = 0, publicCounter_ = 0;
};

// A time in seconds since the epoch as "2006-01-02T15:04:05Z" (UTC); NowIso is the present one.
std::string IsoTime(std::int64_t epoch);
std::string NowIso();
std::int64_t NowEpoch();

}  // namespace qc::sim
