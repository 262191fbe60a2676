// The public images the simulated service's registry holds from the start. Each is found
// under its short name ("ubuntu") and under the registry host ("registry.sim.local/ubuntu"):
// both name the same image, with the same id.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "image_refs.h"

namespace qc::sim {

using Json = nlohmann::ordered_json;

struct PublicImage {
  std::string repository;  // "ubuntu"
  std::vector<std::string> tags;
  std::string description;
  long stars = 0;
  long size = 0;  // bytes
  Json config;    // Cmd, Env, ExposedPorts, WorkingDir of the image
};

const std::vector<PublicImage>& PublicImages();

// The public image `ref` names (its repository and tag), or nullptr: the reference must name
// no registry host, the default one, or `regHost`.
const PublicImage* FindPublicImage(const ImageRef& ref, const std::string& regHost);

// The id of a public image's tag: the same whichever way the image is named.
std::string PublicImageId(const PublicImage& image, const std::string& tag);

// The creation time of the public images, seconds since 1970.
constexpr long long kPublicImageCreated = 1704067200;  // 2024-01-01 00:00:00 UTC

}  // namespace qc::sim
