// Images through the Docker Engine API: list, inspect, pull (POST /images/create), remove and
// search. A space's images are those it pulled or built (its image store) and, shown beside
// them, the images its groups' instances run.
#include <algorithm>

#include "docker_kit.h"
#include "image_catalog.h"
#include "namespace_registry.h"

namespace qc::sim {
namespace {

// An image that only a group's instances name: not in the store, not removable.
struct GroupImage {
  std::string id, tag, group;
  std::int64_t created = 0;
};

// Built anew from the containers on each call, so an entry goes when its last instance does. Three
// instances of one image give one entry, with the group and creation time of the first.
std::vector<GroupImage> groupImages(Space& s, const std::string& regHost) {
  std::vector<GroupImage> out;
  for (const auto& ct : s.containers) {
    if (ct.groupId.empty()) continue;
    std::string id = ContainerImageId(s, ct, regHost);
    // An image the space has also pulled or built is already shown from the store and would
    // otherwise appear twice.
    bool stored =
        std::any_of(s.docker.images.begin(), s.docker.images.end(), [&](const EngineImage& i) { return i.id == id; });
    bool listed = std::any_of(out.begin(), out.end(), [&](const GroupImage& g) { return g.id == id; });
    if (stored || listed) continue;
    ImageRef ref;
    // The tag is kept in its parsed form where possible, because inspectImage and removeImage
    // compare it with ref.text(). A name that does not parse is shown as it stands.
    out.push_back({id, ParseImageRef(ct.image, ref) ? ref.text() : ct.image, ct.groupName, ct.created});
  }
  return out;
}

// The value -1 for SharedSize and Containers tells the client that these were not calculated.
Json listEntry(const std::string& id, const Json& tags, const std::string& parent, std::int64_t created, long size) {
  return {
      {"Id", id},     {"ParentId", parent}, {"RepoTags", tags},    {"RepoDigests", Json::array()}, {"Created", created},
      {"Size", size}, {"SharedSize", -1},   {"VirtualSize", size}, {"Labels", Json::object()},     {"Containers", -1}};
}

void listImages(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    Json out = Json::array();
    for (const auto& image : s.docker.images)
      out.push_back(listEntry(image.id, image.tags, image.parent, image.created, image.size));
    // Group images have no record of a parent or size, so these are answered as empty and 0.
    for (const auto& g : groupImages(s, c.sim.opts.regHost))
      out.push_back(listEntry(g.id, Json::array({g.tag}), "", g.created, 0));
    ReplyJson(c.res, 200, out);
  });
}

// There are no real layers to name, so the image's own id stands as its single layer.
Json inspectEntry(const std::string& id, const Json& tags, const std::string& parent, std::int64_t created, long size,
                  const Json& config) {
  return {{"Id", id},
          {"RepoTags", tags},
          {"RepoDigests", Json::array()},
          {"Parent", parent},
          {"Comment", ""},
          {"Created", IsoTime(created)},
          {"Config", config},
          {"Architecture", "amd64"},
          {"Os", "linux"},
          {"Size", size},
          {"RootFS", {{"Type", "layers"}, {"Layers", Json::array({id})}}}};
}

void inspectImage(Call& c) {
  c.sim.store.withSpace(c.space, [&](Space& s) {
    std::string name = c.param(1);
    // The store is asked first, and it also accepts unique id prefixes. The group images below
    // match only by tag, full id or the 12-digit short id.
    if (EngineImage* image = s.docker.find(name))
      return ReplyJson(c.res, 200,
                       inspectEntry(image->id, image->tags, image->parent, image->created, image->size, image->config));
    ImageRef ref;
    // The result is kept because ref.text() is used only after a successful parse, both in the
    // loop and in the message.
    bool parsed = ParseImageRef(name, ref);
    for (const auto& g : groupImages(s, c.sim.opts.regHost)) {
      if ((parsed && g.tag == ref.text()) || g.id == name || ShortId(g.id) == name)
        return ReplyJson(c.res, 200,
                         inspectEntry(g.id, Json::array({g.tag}), "", g.created, 0,
                                      {{"Cmd", Json::array()}, {"Env", Json::array()}}));
    }
    DockerError(c, 404, "No such image: " + (parsed ? ref.text() : name));
  });
}

// The engine's message for a pull the registry cannot serve: a tag of a repository it holds,
// else the repository.
std::string missingImage(const ImageRef& ref, const std::string& regHost) {
  // Each public image is tried with the wanted name but that image's own first tag and no digest.
  // If the lookup then returns the same image, the repository exists and only the tag or digest
  // was wrong. This needs each public image to have at least one tag.
  bool repoKnown = std::any_of(PublicImages().begin(), PublicImages().end(), [&](const PublicImage& p) {
    ImageRef latest = ref;
    latest.tag = p.tags.front();
    latest.digest.clear();
    return FindPublicImage(latest, regHost) == &p;
  });
  if (repoKnown) return "manifest for " + ref.text() + " not found: manifest unknown: manifest unknown";
  return PullDenied(ref.repository());
}

// POST /images/create?fromImage=NAME&tag=TAG: a pull from the service's registry.
void pull(Call& c) {
  std::string from = c.req.get_param_value("fromImage");
  std::string tag = c.req.get_param_value("tag");
  if (from.empty()) return DockerError(c, 400, "only pulls from the registry are supported (fromImage)");
  std::string text = from;
  // A digest is joined with "@" and a tag with ":", so "ubuntu" and "22.04" become "ubuntu:22.04".
  if (!tag.empty()) text += (tag.rfind("sha256:", 0) == 0 ? "@" : ":") + tag;
  ImageRef ref;
  if (!ParseImageRef(text, ref)) return DockerError(c, 400, "invalid reference format");
  const std::string& regHost = c.sim.opts.regHost;
  // Names with a Docker Hub host are let through and looked up in the same two places as names
  // without a host. Another host is refused before the space is touched.
  if (!ref.host.empty() && ref.host != regHost && ref.host != "docker.io" && ref.host != "index.docker.io")
    return DockerError(c, 500, UnreachableRegistry(ref.host, regHost));
  c.sim.store.withSpace(c.space, [&](Space& s) {
    // The space's namespace first, then the public images.
    EngineImage pulled;
    if (const EngineImage* pushed = PushedImage(s, ref, regHost)) {
      // This is a copy because its tags are replaced below, while the pushed image keeps its own.
      pulled = *pushed;
    } else if (const PublicImage* image = FindPublicImage(ref, regHost)) {
      pulled = {PublicImageId(*image, ref.tag), {}, "", kPublicImageCreated, image->size, image->config};
    } else {
      return DockerError(c, 404, missingImage(ref, regHost));
    }
    // Only the requested name is stored, not the source's other tags. If another image of the
    // space held that name, store moves it over.
    pulled.tags = {ref.text()};
    // The id is copied before the move below, since the digest and the progress lines still need
    // it.
    const std::string id = pulled.id;
    // This has to be read before the store call, after which the name is always present. It
    // decides between "up to date" and "downloaded".
    bool had = s.docker.byTag(ref.text()) != nullptr;
    s.docker.store(std::move(pulled));
    // The digest is derived from the image id, so pulling the same image again shows the same
    // digest, and it differs from the id itself.
    std::string digest = "sha256:" + DockerImageId("digest " + id).substr(7);
    // The progress lines are collected and sent as one body once the pull is done.
    std::string body = StreamLine({{"status", "Pulling from " + ref.path}, {"id", ref.tag}});
    if (!had) {
      body += StreamLine({{"status", "Pull complete"}, {"progressDetail", Json::object()}, {"id", ShortId(id)}});
    }
    body += StreamLine({{"status", "Digest: " + digest}});
    body += StreamLine({{"status", had ? "Status: Image is up to date for " + ref.text()
                                       : "Status: Downloaded newer image for " + ref.text()}});
    c.res.status = 200;
    c.res.set_content(body, "application/json");
  });
}

// The containers that run `id`: their short ids, and whether one of them runs.
struct Users {
  // Empty means that no container uses the image; removeImage relies on this.
  std::string first;
  bool running = false;
  std::string group;  // a group whose instances run it
};

Users usersOf(Space& s, const std::string& id, const std::string& regHost) {
  Users u;
  for (const auto& ct : s.containers) {
    // The comparison is by image id and not by name, so a container created under another tag of
    // the same image counts as a user.
    if (ContainerImageId(s, ct, regHost) != id) continue;
    if (u.first.empty()) u.first = ShortId(ct.id);
    u.running = u.running || ct.state == "Running" || ct.state == "Paused";
    if (!ct.groupName.empty()) u.group = ct.groupName;
  }
  return u;
}

// DELETE /images/NAME: untags the named tag; the image goes when its last tag goes and no
// container runs it.
void removeImage(Call& c) {
  std::string name = c.param(1);
  bool force = QueryFlag(c, "force");
  c.sim.store.withSpace(c.space, [&](Space& s) {
    const std::string& regHost = c.sim.opts.regHost;
    EngineImage* image = s.docker.find(name);
    ImageRef ref;
    // A text can parse as a reference and still have been found by id: "ab12cd" also reads as a
    // repository name. Only when the tag lookup gives the very same image was it named by its tag.
    bool byTag = ParseImageRef(name, ref) && image && s.docker.byTag(ref.text()) == image;
    if (!image) {
      bool parsed = ParseImageRef(name, ref);
      // An image known only from group instances is refused even with force, since the store holds
      // nothing to remove.
      for (const auto& g : groupImages(s, regHost))
        if ((parsed && g.tag == ref.text()) || g.id == name || ShortId(g.id) == name)
          return DockerError(c, 409,
                             "conflict: unable to delete " + ShortId(g.id) +
                                 " (cannot be forced) - image is used by the instances of group " + g.group);
      return DockerError(c, 404, "No such image: " + (parsed ? ref.text() : name));
    }
    std::string id = image->id;
    Json out = Json::array();
    // No container check is needed here, because the image itself stays under its other tags.
    if (byTag && image->tags.size() > 1) {  // other tags keep the image
      s.docker.untag(ref.text());
      out.push_back({{"Untagged", ref.text()}});
      return ReplyJson(c.res, 200, out);
    }
    // An id does not say which of several tags is meant, so all of them go, and only with force.
    if (!byTag && image->tags.size() > 1 && !force)
      return DockerError(c, 409,
                         "conflict: unable to delete " + ShortId(id) +
                             " (must be forced) - image is referenced in multiple repositories");
    // From here on the whole image is to go: it was named by its last tag, or by its id. A running
    // or paused user blocks this even with force; a created or stopped one blocks it only without.
    Users users = usersOf(s, id, regHost);
    if (!users.first.empty() && users.running)
      return DockerError(c, 409,
                         "conflict: unable to delete " + ShortId(id) +
                             " (cannot be forced) - image is being used by running container " + users.first);
    if (!users.first.empty() && !force)
      return DockerError(c, 409,
                         "conflict: unable to remove repository reference \"" + name + "\" (must force) - container " +
                             users.first + " is using its referenced image " + ShortId(id));
    // The tags are reported before the branches below erase the image or clear its tags.
    for (const auto& tag : image->tags) out.push_back({{"Untagged", tag}});
    if (users.first.empty()) {
      out.push_back({{"Deleted", id}});
      // The index comes from the pointer's distance to the start of the vector. The erase leaves
      // the pointer stale, so nothing may read image after it.
      s.docker.images.erase(s.docker.images.begin() + (image - s.docker.images.data()));
    } else {
      image->tags.clear();  // a stopped container keeps it, dangling
    }
    ReplyJson(c.res, 200, out);
  });
}

// GET /images/search?term=T&limit=N: the registry's public images whose name or description
// holds the term. A term that names the registry host ("registry.sim.local/ubuntu") finds
// the images under that name.
void search(Call& c) {
  std::string term = c.req.get_param_value("term");
  std::string prefix;
  const std::string& regHost = c.sim.opts.regHost;
  if (auto slash = term.find('/'); slash != std::string::npos) {
    std::string host = term.substr(0, slash);
    if (host == regHost) {
      // The prefix is put back on each result's name, so that the names found carry the registry
      // host the client searched with.
      prefix = regHost + "/";
      term = term.substr(slash + 1);
    } else if (host.find('.') != std::string::npos || host.find(':') != std::string::npos) {
      return DockerError(c, 500, "the service searches only its registry " + regHost);
    }
  }
  // This comes after the host is cut off, so the registry host followed by "library/ubuntu" also
  // searches for "ubuntu". The empty check follows because either cut can leave nothing.
  if (term.rfind("library/", 0) == 0) term = term.substr(8);
  if (term.empty()) return DockerError(c, 400, "a search term is needed");
  long limit = 25;
  if (c.req.has_param("limit")) {
    try {
      // stol throws both for text that is not a number and for one too large for a long; either
      // ends in a 400.
      limit = std::stol(c.req.get_param_value("limit"));
    } catch (const std::exception&) {
      return DockerError(c, 400, "invalid limit");
    }
    if (limit < 1 || limit > 100)
      return DockerError(c, 400, "limit " + std::to_string(limit) + " is outside the range of [1, 100]");
  }
  auto lower = [](std::string t) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be.
    for (auto& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t;
  };
  Json out = Json::array();
  for (const auto& image : PublicImages()) {
    // The limit counts matches and not images looked at, so the first matches in catalog order are
    // returned.
    if (static_cast<long>(out.size()) >= limit) break;
    // The term is lowered but the repository name is compared as it stands, so it has to be in
    // lower case to match; the description is lowered too.
    if (image.repository.find(lower(term)) == std::string::npos &&
        lower(image.description).find(lower(term)) == std::string::npos)
      continue;
    out.push_back({{"name", prefix + image.repository},
                   {"description", image.description},
                   {"star_count", image.stars},
                   {"is_official", true},
                   {"is_automated", false}});
  }
  ReplyJson(c.res, 200, out);
}

}  // namespace

std::vector<RouteDef> DockerImageRoutes() {
  using T = TokenRule;
  // The image patterns use (.+) and not one path segment, because image names can hold slashes:
  // "team/app" has to arrive whole as parameter 1.
  return {
      {"GET", DockerPath("/images/json"), T::Ignored, listImages},
      {"GET", DockerPath("/images/search"), T::Ignored, search},
      {"POST", DockerPath("/images/create"), T::Ignored, pull},
      {"GET", DockerPath("/images/(.+)/json"), T::Ignored, inspectImage},
      {"DELETE", DockerPath("/images/(.+)"), T::Ignored, removeImage},
  };
}

}  // namespace qc::sim
