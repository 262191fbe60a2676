// Tagging and pushing through the Docker Engine API: POST /images/NAME/tag adds a name to an
// image of the space's image store; POST /images/NAME/push copies the image of each pushed tag
// into the registry, where only the space's own namespace takes it. The push answers with the
// engine's progress stream; a refusal of the registry ends that stream with an error line,
// which the Docker CLI prints before it exits with status 1.
#include "docker_kit.h"
#include "namespace_registry.h"

namespace qc::sim {
namespace {

// POST /images/NAME/tag?repo=REPO&tag=TAG
void tagImage(Call& c) {
  std::string name = c.param(1);
  std::string repo = c.req.get_param_value("repo"), tag = c.req.get_param_value("tag");
  ImageRef ref;
  if (repo.empty() || !ParseImageRef(repo + (tag.empty() ? "" : ":" + tag), ref))
    return DockerError(c, 400, "invalid reference format");
  if (!ref.digest.empty()) return DockerError(c, 400, "refusing to create a tag with a digest reference");
  c.sim.store.withSpace(c.space, [&](Space& s) {
    EngineImage* image = s.docker.find(name);
    if (!image) {
      ImageRef source;
      return DockerError(c, 404, "No such image: " + (ParseImageRef(name, source) ? source.text() : name));
    }
    EngineImage named = *image;
    named.tags = {ref.text()};
    s.docker.store(std::move(named));
    c.res.status = 201;
  });
}

// The repository as the push names it: the default registry's host and "library/" written out.
std::string fullRepository(const ImageRef& ref) {
  if (!ref.host.empty()) return ref.host + "/" + ref.path;
  return "docker.io/" + (ref.path.find('/') == std::string::npos ? "library/" + ref.path : ref.path);
}

// The tags of `repo` in the space's image store (`docker push --all-tags`).
std::vector<std::string> storedTags(const Space& s, const ImageRef& repo) {
  std::vector<std::string> tags;
  const std::string prefix = repo.repository() + ":";
  for (const auto& image : s.docker.images)
    for (const auto& t : image.tags)
      if (t.rfind(prefix, 0) == 0) tags.push_back(t.substr(prefix.size()));
  return tags;
}

std::string errorLine(const std::string& message) {
  return StreamLine({{"errorDetail", {{"message", message}}}, {"error", message}});
}

// POST /images/NAME/push?tag=TAG (no tag: every tag of NAME in the image store)
void pushImage(Call& c) {
  ImageRef repo;
  if (!ParseImageRef(c.param(1), repo) || !repo.digest.empty()) return DockerError(c, 400, "invalid reference format");
  const std::string& regHost = c.sim.opts.regHost;
  std::string tag = c.req.get_param_value("tag");
  c.sim.store.withSpace(c.space, [&](Space& s) {
    std::vector<std::string> tags = tag.empty() ? storedTags(s, repo) : std::vector<std::string>{tag};
    std::vector<ImageRef> refs;
    bool stored = !tags.empty();
    for (const auto& t : tags) {
      ImageRef r = repo;
      r.tag = t;
      stored = stored && s.docker.byTag(r.text()) != nullptr;
      refs.push_back(r);
    }
    if (!stored) return DockerError(c, 404, "An image does not exist locally with the tag: " + repo.repository());
    std::string body = StreamLine({{"status", "The push refers to repository [" + fullRepository(repo) + "]"}});
    std::string refusal = PushRefusal(s, repo, regHost);
    for (const auto& r : refs) {
      const EngineImage& image = *s.docker.byTag(r.text());
      const std::string layer = ShortId(image.id);
      body += StreamLine({{"status", "Preparing"}, {"progressDetail", Json::object()}, {"id", layer}});
      if (!refusal.empty()) {
        body += errorLine(refusal);
        break;
      }
      bool had = PushedImage(s, r, regHost) != nullptr;
      body += StreamLine(
          {{"status", had ? "Layer already exists" : "Pushed"}, {"progressDetail", Json::object()}, {"id", layer}});
      const std::string digest = "sha256:" + DockerImageId("digest " + image.id).substr(7);
      const long size = 528;  // the manifest's bytes
      body += StreamLine({{"status", r.tag + ": digest: " + digest + " size: " + std::to_string(size)}});
      body += StreamLine(
          {{"progressDetail", Json::object()}, {"aux", {{"Tag", r.tag}, {"Digest", digest}, {"Size", size}}}});
      EngineImage kept = image;
      kept.tags.clear();
      s.pushed[RegistryKey(r, regHost)] = std::move(kept);
    }
    c.res.status = 200;
    c.res.set_content(body, "application/json");
  });
}

}  // namespace

std::vector<RouteDef> DockerPushRoutes() {
  return {
      {"POST", DockerPath("/images/(.+)/tag"), TokenRule::Ignored, tagImage},
      {"POST", DockerPath("/images/(.+)/push"), TokenRule::Ignored, pushImage},
  };
}

}  // namespace qc::sim
