/*
 * Holds a fixed table of public images and resolves parsed references against it. FindPublicImage
 * brings a reference to the "library/NAME" form, then matches name and tag; PublicImageId builds
 * an id from the table's short name, so the host used in the reference plays no part.
 */
#include "image_catalog.h"

#include <algorithm>

#include "docker_engine.h"

namespace qc::sim {
namespace {

const char* kPath = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

PublicImage image(std::string repository, std::vector<std::string> tags, std::string description, long stars, long size,
                  Json cmd, Json exposed = Json::object()) {
  Json config = {{"Cmd", std::move(cmd)}, {"Env", Json::array({kPath})}, {"WorkingDir", ""}};
  // ExposedPorts is left out altogether when the image exposes none.
  if (!exposed.empty()) config["ExposedPorts"] = std::move(exposed);
  return {std::move(repository), std::move(tags), std::move(description), stars, size, std::move(config)};
}

}  // namespace

const std::vector<PublicImage>& PublicImages() {
  // Built once on first use and never changed, so pointers from FindPublicImage stay valid while
  // the program runs.
  static const std::vector<PublicImage> images = {
      image("ubuntu", {"latest", "24.04", "22.04"}, "Ubuntu is a Debian-based Linux operating system", 17000, 78000000,
            Json::array({"/bin/bash"})),
      image("debian", {"latest", "bookworm", "12"}, "Debian is a Linux distribution of free software", 5000, 117000000,
            Json::array({"bash"})),
      image("alpine", {"latest", "3.20"}, "A minimal Docker image based on Alpine Linux", 11000, 7800000,
            Json::array({"/bin/sh"})),
      image("busybox", {"latest"}, "Busybox base image.", 3300, 4300000, Json::array({"sh"})),
      image("nginx", {"latest", "1.27"}, "Official build of the web server", 20000, 188000000,
            Json::array({"nginx", "-g", "daemon off;"}), {{"80/tcp", Json::object()}}),
  };
  return images;
}

const PublicImage* FindPublicImage(const ImageRef& ref, const std::string& regHost) {
  std::string path = ref.path;
  // ParseImageRef adds "library/" only for the default registry, so "ubuntu" under `regHost` gets
  // it here. A path such as "ns/ubuntu" stays as it is and is refused below.
  if (ref.host == regHost && path.find('/') == std::string::npos) path = "library/" + path;
  if (!ref.host.empty() && ref.host != regHost && ref.host != "docker.io" && ref.host != "index.docker.io")
    return nullptr;
  if (path.rfind("library/", 0) != 0) return nullptr;
  // 8 is the length of "library/".
  path = path.substr(8);
  for (const auto& image : PublicImages()) {
    if (image.repository != path) continue;
    if (!ref.digest.empty()) return nullptr;  // the registry is asked for tags only
    bool hasTag = std::find(image.tags.begin(), image.tags.end(), ref.tag) != image.tags.end();
    // Repository names are unique in the table, so an unknown tag ends the search.
    return hasTag ? &image : nullptr;
  }
  return nullptr;
}

std::string PublicImageId(const PublicImage& image, const std::string& tag) {
  return DockerImageId(image.repository + ":" + tag);
}

}  // namespace qc::sim
