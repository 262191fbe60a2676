// Image references as the Docker Engine API carries them: "ubuntu", "ubuntu:22.04",
// "docker.io/library/ubuntu", "registry.sim.local/ns/app:1", "name@sha256:...".
#pragma once

#include <string>

namespace qc::sim {

struct ImageRef {
  std::string host;    // registry host (with port) when the reference names one, else ""
  std::string path;    // repository path below the host: "ubuntu", "ns/app"
  std::string tag;     // "latest" when none and no digest is given
  std::string digest;  // "sha256:..." when given

  // The short form the engine shows: the default registry's host and its "library/" left out.
  std::string repository() const;
  // repository() followed by ":" and the tag, or "@" and the digest.
  std::string text() const;
};

// Parses `text`; false when it is no valid reference (upper-case letters, empty parts, ...).
bool ParseImageRef(const std::string& text, ImageRef& out);

// "sha256:" and 64 lower-case hex digits, or 4 to 64 hex digits (an id or its prefix).
bool LooksLikeImageId(const std::string& text);

}  // namespace qc::sim
