/*
 * Looks up and changes a space's images in one vector, by tag or by id. A lookup tries the tag
 * first and then the id, and storing an image first takes its tags off whatever held them, so that
 * a name leads to one image. The pointers and references returned lead into that vector, so adding
 * or erasing an image can invalidate them.
 */
#include "docker_engine.h"

#include <algorithm>
#include <cstdio>

#include "image_refs.h"

namespace qc::sim {

std::string DockerImageId(const std::string& text) {
  std::string out = "sha256:";
  std::uint64_t h = 1469598103934665603ULL;
  for (int round = 0; round < 4; ++round) {
    // The hash carries over from round to round, and four rounds of 16 digits give the 64.
    for (unsigned char ch : text + std::to_string(round)) h = (h ^ ch) * 1099511628211ULL;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    out += buf;
  }
  return out;
}

std::string ShortId(const std::string& id) {
  std::string hex = id.rfind("sha256:", 0) == 0 ? id.substr(7) : id;
  return hex.substr(0, 12);
}

EngineImage* DockerEngine::byTag(const std::string& tag) {
  for (auto& image : images)
    if (std::find(image.tags.begin(), image.tags.end(), tag) != image.tags.end()) return &image;
  return nullptr;
}

EngineImage* DockerEngine::find(const std::string& reference) {
  ImageRef ref;
  if (ParseImageRef(reference, ref))
    if (EngineImage* image = byTag(ref.text())) return image;
  if (!LooksLikeImageId(reference)) return nullptr;
  std::string hex = reference.rfind("sha256:", 0) == 0 ? reference.substr(7) : reference;
  EngineImage* found = nullptr;
  for (auto& image : images) {
    // Position 7 skips the stored "sha256:", so "ab12" matches "sha256:ab12...".
    if (image.id.compare(7, hex.size(), hex) != 0) continue;
    if (found) return nullptr;  // ambiguous
    found = &image;
  }
  return found;
}

void DockerEngine::untag(const std::string& tag) {
  for (auto& image : images) image.tags.erase(std::remove(image.tags.begin(), image.tags.end(), tag), image.tags.end());
}

EngineImage& DockerEngine::store(EngineImage image) {
  // Untagging comes first, or an image of the same id would list the tag twice.
  for (const auto& tag : image.tags) untag(tag);
  for (auto& have : images) {
    if (have.id != image.id) continue;
    have.tags.insert(have.tags.end(), image.tags.begin(), image.tags.end());
    return have;
  }
  images.push_back(std::move(image));
  return images.back();
}

}  // namespace qc::sim
