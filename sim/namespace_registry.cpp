/*
 * Turns an image reference into one key form, looks it up among the space's pushed images and the
 * public catalog, and words the refusals for pushes and missing images.
 */
#include "namespace_registry.h"

#include "image_catalog.h"

namespace qc::sim {

std::string RegistryKey(const ImageRef& ref, const std::string& regHost) {
  if ((!ref.host.empty() && ref.host != regHost) || !ref.digest.empty()) return "";
  return regHost + "/" + ref.path + ":" + ref.tag;
}

// The pointer goes into s.pushed, so it is good only while that entry stays in place.
const EngineImage* PushedImage(const Space& s, const ImageRef& ref, const std::string& regHost) {
  std::string key = RegistryKey(ref, regHost);
  auto it = key.empty() ? s.pushed.end() : s.pushed.find(key);
  return it == s.pushed.end() ? nullptr : &it->second;
}

bool RegistryHolds(const Space& s, const ImageRef& ref, const std::string& regHost) {
  return FindPublicImage(ref, regHost) != nullptr || PushedImage(s, ref, regHost) != nullptr;
}

// A push must name the registry host, unlike a lookup. The slash in the prefix keeps namespace
// team from taking teamwork/app.
std::string PushRefusal(const Space& s, const ImageRef& ref, const std::string& regHost) {
  const std::string denied = "denied: requested access to the resource is denied";
  if (ref.host != regHost) return denied;
  if (!s.ns || ref.path.rfind(*s.ns + "/", 0) != 0) return denied;
  return "";
}

std::string NotInRegistry(const Space& s, const std::string& image, const std::string& regHost) {
  std::string where =
      s.ns ? "push it to the namespace (" + regHost + "/" + *s.ns + "/NAME)" : "set a namespace and push it there";
  return "The image '" + image + "' is not in the registry " + regHost + ": " + where +
         ", or use one of the registry's public images.";
}

}  // namespace qc::sim
