// POST /containers/create: a single container of the space, made from an image of its image
// store (the Docker CLI pulls a missing image and asks again). It belongs to no group: the
// service shows it among the space's containers, in its usage and quota, and as a target of
// public addresses, but not among any group's instances. It starts as "Created".
#include <algorithm>

#include "docker_kit.h"
#include "image_refs.h"
#include "namespace_registry.h"

namespace qc::sim {
namespace {

constexpr long kDefaultMemoryMB = 256;
constexpr long kFirstEphemeralPort = 32768;

// A generated name, as the engine gives a container created without one.
std::string generatedName(Space& s, Store& store) {
  static const char* adjectives[] = {"brave", "calm", "eager", "gentle", "keen", "lucid", "quiet", "swift"};
  static const char* nouns[] = {"falcon", "harbor", "maple", "orbit", "pebble", "quartz", "river", "summit"};
  for (;;) {
    std::string id = store.newId(2);
    std::string name = std::string(adjectives[std::stoul(id.substr(0, 1), nullptr, 16) % 8]) + "_" +
                       nouns[std::stoul(id.substr(1, 1), nullptr, 16) % 8] + "_" + store.newId(4);
    bool taken = false;
    for (const auto& ct : s.containers) taken = taken || ct.name == name;
    if (!taken) return name;
  }
}

bool nonEmptyList(const Json& v) { return v.is_array() && !v.empty(); }

// The create request's settings over the image's: a command given replaces the image's; an
// entry point given drops the image's command; environment and exposed ports add up.
Json mergedConfig(const Json& body, const Json& image, const std::string& imageText) {
  Json config = image.is_object() ? image : Json::object();
  Json entry = body.value("Entrypoint", Json());
  if (nonEmptyList(entry)) {
    config["Entrypoint"] = entry;
    config["Cmd"] = Json::array();
  }
  if (nonEmptyList(body.value("Cmd", Json()))) config["Cmd"] = body["Cmd"];
  Json env = MemberOr(config, "Env", Json::array());
  const Json given = MemberOr(body, "Env", Json::array());
  for (const auto& e : given)
    if (e.is_string()) env.push_back(e);
  config["Env"] = env;
  Json exposed = MemberOr(config, "ExposedPorts", Json::object());
  const Json asked = MemberOr(body, "ExposedPorts", Json::object());
  for (const auto& [port, _] : asked.items()) exposed[port] = Json::object();
  const Json bound = MemberOr(MemberOr(body, "HostConfig", Json::object()), "PortBindings", Json::object());
  for (const auto& [port, _] : bound.items()) exposed[port] = Json::object();
  config["ExposedPorts"] = exposed;
  config["Labels"] = MemberOr(body, "Labels", Json::object());
  if (!TextMember(body, "WorkingDir").empty()) config["WorkingDir"] = body["WorkingDir"];
  config["Tty"] = body.value("Tty", false);
  config["OpenStdin"] = body.value("OpenStdin", false);
  config["Image"] = imageText;
  return config;
}

long nextEphemeralPort(const Space& s, long& taken) {
  long port = kFirstEphemeralPort + taken++;
  for (const auto& [id, made] : s.docker.containers)
    for (const auto& [key, list] : made.bindings.items())
      for (const auto& b : list) port = std::max(port, std::atol(TextMember(b, "HostPort", "0").c_str()) + 1);
  return port;
}

// PortBindings with every empty host port given one, as the engine does when it publishes.
Json portBindings(const Space& s, const Json& hostConfig, const Json& exposed) {
  Json bindings = MemberOr(hostConfig, "PortBindings", Json::object());
  if (hostConfig.value("PublishAllPorts", false))
    for (const auto& [port, _] : exposed.items())
      if (!bindings.contains(port)) bindings[port] = Json::array({{{"HostIp", ""}, {"HostPort", ""}}});
  long assigned = 0;
  for (auto& [port, list] : bindings.items()) {
    for (auto& b : list) {
      if (!b.is_object()) b = Json::object();
      if (TextMember(b, "HostPort").empty()) b["HostPort"] = std::to_string(nextEphemeralPort(s, assigned));
      if (TextMember(b, "HostIp").empty()) b["HostIp"] = "0.0.0.0";
    }
  }
  return bindings;
}

bool quotaAllows(const Space& s, long memoryMB) {
  long memory = memoryMB;
  for (const auto& ct : s.containers) memory += ct.memory;
  if (s.limits.containers >= 0 && static_cast<long>(s.containers.size()) + 1 > s.limits.containers) return false;
  return s.limits.memory_MB < 0 || memory <= s.limits.memory_MB;
}

// "/"? then a letter or digit and at least one more of [a-zA-Z0-9_.-], checked by hand: the
// name is client input of any length.
bool validName(const std::string& name) {
  size_t from = !name.empty() && name[0] == '/' ? 1 : 0;
  auto alnum = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'); };
  if (name.size() < from + 2 || !alnum(name[from])) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from), name.end(),
                     [&](char ch) { return alnum(ch) || ch == '_' || ch == '.' || ch == '-'; });
}

// Whether the registry holds the image a container is created from: the name it was found by,
// or for an image found by its id one of the stored image's names.
bool registryHolds(Space& s, const ImageRef& named, const EngineImage& image, const std::string& regHost) {
  if (!named.path.empty() && s.docker.byTag(named.text()) == &image) return RegistryHolds(s, named, regHost);
  for (const auto& tag : image.tags) {
    ImageRef ref;
    if (ParseImageRef(tag, ref) && RegistryHolds(s, ref, regHost)) return true;
  }
  return false;
}

void create(Call& c) {
  Json body = Json::parse(c.req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return DockerError(c, 400, "the request body is not a JSON object");
  std::string name = c.req.get_param_value("name");
  if (!name.empty() && !validName(name))
    return DockerError(c, 400, "Invalid container name (" + name + "), only [a-zA-Z0-9][a-zA-Z0-9_.-] are allowed");
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  std::string imageText = TextMember(body, "Image");
  ImageRef ref;
  if (imageText.empty()) return DockerError(c, 400, "no image given to create the container from");
  if (!ParseImageRef(imageText, ref) && !LooksLikeImageId(imageText))
    return DockerError(c, 400, "invalid reference format");
  Json hostConfig = MemberOr(body, "HostConfig", Json::object());
  long memoryMB = hostConfig.value("Memory", 0L) / (1024 * 1024);
  if (memoryMB <= 0) memoryMB = kDefaultMemoryMB;
  c.sim.store.withSpace(c.space, [&](Space& s) {
    EngineImage* image = s.docker.find(imageText);
    if (!image) return DockerError(c, 404, "No such image: " + (ref.path.empty() ? imageText : ref.text()));
    // Not 404, which would make the Docker CLI try a pull: the image is there, but the
    // service runs only what its registry holds.
    if (!registryHolds(s, ref, *image, c.sim.opts.regHost))
      return DockerError(c, 400, NotInRegistry(s, ref.path.empty() ? imageText : ref.text(), c.sim.opts.regHost));
    for (const auto& ct : s.containers)
      if (ct.name == name)
        return DockerError(c, 409,
                           "Conflict. The container name \"/" + name + "\" is already in use by container \"" + ct.id +
                               "\". You have to remove (or rename) that container to be able to reuse that name.");
    Json config = mergedConfig(body, image->config, imageText);
    Json command = MemberOr(config, "Entrypoint", Json::array());
    const Json cmd = MemberOr(config, "Cmd", Json::array());
    for (const auto& word : cmd) command.push_back(word);
    if (command.empty()) return DockerError(c, 400, "no command specified");
    if (!quotaAllows(s, memoryMB))
      return DockerError(c, 409, "The container does not fit in the space's quota of containers and memory.");
    Container ct;
    ct.id = c.sim.store.newId(64);
    ct.name = name.empty() ? generatedName(s, c.sim.store) : name;
    ct.image = imageText;
    ct.state = "Created";
    ct.ip = c.sim.store.newPrivateIp();
    for (const auto& word : command)
      if (word.is_string()) ct.command += (ct.command.empty() ? "" : " ") + word.get<std::string>();
    ct.created = NowEpoch();
    ct.memory = memoryMB;
    for (const auto& [port, _] : config["ExposedPorts"].items())
      if (port.size() > 4 && port.compare(port.size() - 4, 4, "/tcp") == 0) ct.ports.push_back(std::atol(port.c_str()));
    EngineContainer made{image->id, config, portBindings(s, hostConfig, config["ExposedPorts"])};
    s.docker.containers[ct.id] = std::move(made);
    ReplyJson(c.res, 201, {{"Id", ct.id}, {"Warnings", Json::array()}});
    s.containers.push_back(std::move(ct));
  });
}

}  // namespace

std::vector<RouteDef> DockerCreateRoutes() {
  return {{"POST", DockerPath("/containers/create"), TokenRule::Ignored, create}};
}

}  // namespace qc::sim
