// What the Docker Engine API keeps of a space beyond the service's own records: its image
// store (images pulled from the registry and built) and the settings of the containers that
// were created through the Docker API (docker run), by container id.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qc::sim {

using Json = nlohmann::ordered_json;

struct EngineImage {
  std::string id;                 // "sha256:" and 64 hex digits
  std::vector<std::string> tags;  // "ubuntu:latest", "registry.sim.local/ubuntu:latest"; none: dangling
  std::string parent;             // the base of a built image
  std::int64_t created = 0;
  long size = 0;
  Json config;  // Cmd, Entrypoint, Env, ExposedPorts, WorkingDir, Labels
};

struct EngineContainer {
  std::string imageId;
  Json config;    // the create request's settings merged over the image's
  Json bindings;  // private port ("80/tcp") -> [{"HostIp","HostPort"}]
};

// An exec instance (POST /containers/C/exec): what it would run where; nothing runs here.
struct EngineExec {
  std::string containerId;
  Json cmd;  // the command's words
  bool tty = false;
};

struct DockerEngine {
  std::vector<EngineImage> images;
  std::map<std::string, EngineContainer> containers;
  std::map<std::string, EngineExec> execs;  // by exec id

  EngineImage* byTag(const std::string& tag);
  // A reference (its tag form), else a full id, "sha256:"-prefixed or not, else a unique id
  // prefix of four or more hex digits.
  EngineImage* find(const std::string& reference);
  // Adds `image`, or its tags to the image of the same id; a tag moves off the image that
  // held it before (that image stays, dangling when it has no tag left).
  EngineImage& store(EngineImage image);
  // Takes `tag` off every image.
  void untag(const std::string& tag);
};

// A stable image id made from the text (FNV-1a, widened to 64 hex digits).
std::string DockerImageId(const std::string& text);
// The first 12 hex digits of an image or container id, as the engine shows ids.
std::string ShortId(const std::string& id);

}  // namespace qc::sim
