/*
 * Supplies the replies, message texts and image id lookup that the Docker Engine routes have in
 * common. The reply helpers write straight into the call's response, while the text helpers only
 * return strings, so a route can put the same wording in a status reply or in a stream line.
 */
#include "docker_kit.h"

#include "image_catalog.h"
#include "namespace_registry.h"

namespace qc::sim {

void DockerError(Call& c, int status, const std::string& message) { ReplyJson(c.res, status, {{"message", message}}); }

void NoSuchContainer(Call& c) { DockerError(c, 404, "No such container: " + c.param(1)); }

bool QueryFlag(const Call& c, const char* name) {
  std::string v = c.req.get_param_value(name);
  return v == "1" || v == "true" || v == "True";
}

std::string ContainerImageId(Space& s, const Container& ct, const std::string& regHost) {
  // Looked up by container id rather than by image name, so a tag that has since moved to another
  // image does not decide the answer.
  auto made = s.docker.containers.find(ct.id);
  if (made != s.docker.containers.end()) return made->second.imageId;
  if (EngineImage* stored = s.docker.find(ct.image)) return stored->id;
  ImageRef ref;
  if (ParseImageRef(ct.image, ref)) {
    // An image pushed by the space comes before a public one of the same name.
    if (const EngineImage* pushed = PushedImage(s, ref, regHost)) return pushed->id;
    if (const PublicImage* image = FindPublicImage(ref, regHost)) return PublicImageId(*image, ref.tag);
    return DockerImageId(ref.text());
  }
  return DockerImageId(ct.image);
}

std::string PullDenied(const std::string& repository) {
  return "pull access denied for " + repository +
         ", repository does not exist or may require 'docker login': denied: requested access to the resource is "
         "denied";
}

std::string UnreachableRegistry(const std::string& host, const std::string& regHost) {
  return "Get \"https://" + host + "/v2/\": dial tcp: lookup " + host +
         ": no such host (the service reaches only its registry " + regHost + ")";
}

std::string StreamLine(const Json& message) { return message.dump() + "\r\n"; }

}  // namespace qc::sim
