// The service's registry as one space sees it: the public images (image_catalog.h) and the
// images pushed to the space's namespace, "REGHOST/NAMESPACE/NAME:TAG". A reference without a
// registry host is looked up in this registry too ("ns/app" is "REGHOST/ns/app").
#pragma once

#include <string>

#include "image_refs.h"
#include "state.h"

namespace qc::sim {

// The key of `ref` among a space's pushed images: "REGHOST/PATH:TAG" for a reference that
// names the registry host or no host; "" for another host or a digest.
std::string RegistryKey(const ImageRef& ref, const std::string& regHost);

// The image pushed under `ref` to the space's namespace, or nullptr.
const EngineImage* PushedImage(const Space& s, const ImageRef& ref, const std::string& regHost);

// Whether the registry holds `ref` for the space: a public image or one pushed to its namespace.
bool RegistryHolds(const Space& s, const ImageRef& ref, const std::string& regHost);

// Why the registry refuses a push of `ref` from the space ("" when it takes it): another
// registry host, or a repository outside the space's namespace (or no namespace at all).
std::string PushRefusal(const Space& s, const ImageRef& ref, const std::string& regHost);

// The service's message for an image its registry does not hold for the space.
std::string NotInRegistry(const Space& s, const std::string& image, const std::string& regHost);

}  // namespace qc::sim
