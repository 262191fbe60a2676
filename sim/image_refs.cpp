#include "image_refs.h"

#include <algorithm>

namespace qc::sim {
namespace {

constexpr const char* kDefaultHost = "docker.io";

bool isHost(const std::string& part) {
  return part == "localhost" || part.find('.') != std::string::npos || part.find(':') != std::string::npos;
}

// The checks below are written out by hand rather than as regular expressions: the standard
// library's matcher recurses once per character, and a reference is client input of any length.

bool lowerAlnum(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'); }
bool alnum(char ch) { return lowerAlnum(ch) || (ch >= 'A' && ch <= 'Z'); }
bool hexDigit(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'); }

// One path component: runs of [a-z0-9] joined by ".", "_", "__" or any number of "-".
bool isComponent(const std::string& text) {
  size_t i = 0, n = text.size();
  for (;;) {
    size_t run = i;
    while (i < n && lowerAlnum(text[i])) ++i;
    if (i == run) return false;
    if (i == n) return true;
    if (text[i] == '.') ++i;
    else if (text[i] == '_') i += i + 1 < n && text[i + 1] == '_' ? 2 : 1;
    else if (text[i] == '-')
      while (i < n && text[i] == '-') ++i;
    else return false;
  }
}

// A registry host: letters, digits, "." and "-", beginning and ending with a letter or digit,
// then an optional ":PORT".
bool isHostName(const std::string& text) {
  size_t colon = text.find(':');
  std::string name = text.substr(0, colon);
  if (name.empty() || !alnum(name.front()) || !alnum(name.back())) return false;
  if (!std::all_of(name.begin(), name.end(), [](char ch) { return alnum(ch) || ch == '.' || ch == '-'; })) return false;
  if (colon == std::string::npos) return true;
  std::string port = text.substr(colon + 1);
  return !port.empty() && std::all_of(port.begin(), port.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// A tag: 1 to 128 of [A-Za-z0-9_.-], not beginning with "." or "-".
bool isTag(const std::string& text) {
  if (text.empty() || text.size() > 128 || text[0] == '.' || text[0] == '-') return false;
  return std::all_of(text.begin(), text.end(),
                     [](char ch) { return alnum(ch) || ch == '_' || ch == '.' || ch == '-'; });
}

bool isHex(const std::string& text, size_t from) {
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), hexDigit);
}

bool isDigest(const std::string& text) {
  return text.size() == 7 + 64 && text.rfind("sha256:", 0) == 0 && isHex(text, 7);
}

// The most a repository name (host and path as written) may hold, as the engine allows.
constexpr size_t kNameMax = 255;

}  // namespace

std::string ImageRef::repository() const {
  if (host.empty() || host == kDefaultHost || host == "index.docker.io") {
    return path.rfind("library/", 0) == 0 ? path.substr(8) : path;
  }
  return host + "/" + path;
}

std::string ImageRef::text() const { return repository() + (digest.empty() ? ":" + tag : "@" + digest); }

bool ParseImageRef(const std::string& text, ImageRef& out) {
  ImageRef ref;
  std::string rest = text;
  if (auto at = rest.find('@'); at != std::string::npos) {
    ref.digest = rest.substr(at + 1);
    rest.resize(at);
    if (!isDigest(ref.digest)) return false;
  }
  auto slash = rest.find('/');
  if (slash != std::string::npos && isHost(rest.substr(0, slash))) {
    ref.host = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
    if (!isHostName(ref.host)) return false;
  }
  auto colon = rest.rfind(':');
  if (colon != std::string::npos && rest.find('/', colon) == std::string::npos) {
    ref.tag = rest.substr(colon + 1);
    rest.resize(colon);
    if (!isTag(ref.tag)) return false;
  }
  if (rest.empty() || rest.size() + (ref.host.empty() ? 0 : ref.host.size() + 1) > kNameMax) return false;
  for (size_t start = 0;;) {
    size_t end = rest.find('/', start);
    if (!isComponent(rest.substr(start, end - start))) return false;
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
  if (text.rfind("sha256:", 0) == 0) return isDigest(text);
  return text.size() >= 4 && text.size() <= 64 && isHex(text, 0);
}

}  // namespace qc::sim
