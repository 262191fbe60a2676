#include "image_refs.h"

#include <regex>

namespace qc::sim {
namespace {

constexpr const char* kDefaultHost = "docker.io";

bool isHost(const std::string& part) {
  return part == "localhost" || part.find('.') != std::string::npos || part.find(':') != std::string::npos;
}

}  // namespace

std::string ImageRef::repository() const {
  if (host.empty() || host == kDefaultHost || host == "index.docker.io") {
    return path.rfind("library/", 0) == 0 ? path.substr(8) : path;
  }
  return host + "/" + path;
}

std::string ImageRef::text() const { return repository() + (digest.empty() ? ":" + tag : "@" + digest); }

bool ParseImageRef(const std::string& text, ImageRef& out) {
  static const std::regex component("[a-z0-9]+(?:(?:[._]|__|[-]+)[a-z0-9]+)*");
  static const std::regex hostRe("[a-zA-Z0-9](?:[a-zA-Z0-9.-]*[a-zA-Z0-9])?(?::[0-9]+)?");
  static const std::regex tagRe("[A-Za-z0-9_][A-Za-z0-9_.-]{0,127}");
  static const std::regex digestRe("sha256:[0-9a-f]{64}");
  ImageRef ref;
  std::string rest = text;
  if (auto at = rest.find('@'); at != std::string::npos) {
    ref.digest = rest.substr(at + 1);
    rest.resize(at);
    if (!std::regex_match(ref.digest, digestRe)) return false;
  }
  auto slash = rest.find('/');
  if (slash != std::string::npos && isHost(rest.substr(0, slash))) {
    ref.host = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
    if (!std::regex_match(ref.host, hostRe)) return false;
  }
  auto colon = rest.rfind(':');
  if (colon != std::string::npos && rest.find('/', colon) == std::string::npos) {
    ref.tag = rest.substr(colon + 1);
    rest.resize(colon);
    if (!std::regex_match(ref.tag, tagRe)) return false;
  }
  if (rest.empty() || rest.size() > 255) return false;
  for (size_t start = 0;;) {
    size_t end = rest.find('/', start);
    if (!std::regex_match(rest.substr(start, end - start), component)) return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ref.path = rest;
  if (ref.host.empty() || ref.host == kDefaultHost || ref.host == "index.docker.io") {
    if (ref.path.find('/') == std::string::npos) ref.path = "library/" + ref.path;
  }
  if (ref.tag.empty() && ref.digest.empty()) ref.tag = "latest";
  out = ref;
  return true;
}

bool LooksLikeImageId(const std::string& text) {
  static const std::regex id("(?:sha256:[0-9a-f]{64})|[0-9a-f]{4,64}");
  return std::regex_match(text, id);
}

}  // namespace qc::sim
