// POST /build: the engine's classic builder (the Docker CLI uses it when the engine does not
// offer BuildKit, as here). The context arrives as a tar archive; the Dockerfile is read from
// it, each base image of a FROM is found in the image store or pulled from the registry, and
// the result is stored under the tags asked for. Nothing is run: RUN steps only count.
// The context is read as it streams and never held: only its names and the Dockerfile are kept.
// One larger than --max-build-context is read to its end (so the reply reaches the client) and
// refused.
#include <algorithm>

#include "docker_kit.h"
#include "dockerfile.h"
#include "image_catalog.h"
#include "tar_entries.h"

namespace qc::sim {
namespace {

// The image as it stands after the steps so far. It starts as a copy of the base, and
// applyToConfig changes `config` while `size` stays that of the base.
struct Stage {
  std::string id;
  long size = 0;
  Json config;
};

// Takes off one matching pair of quotes. The length check keeps a lone quote character from being
// treated as a pair.
std::string unquoted(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

// CMD and ENTRYPOINT: a JSON list as written, else the shell form.
Json commandForm(const std::string& args) {
  // A list that does not parse or holds something other than strings falls through to the shell
  // form: ["ls", 3] becomes one string given to /bin/sh -c.
  if (!args.empty() && args[0] == '[') {
    Json list = Json::parse(args, nullptr, false);
    if (list.is_array() && std::all_of(list.begin(), list.end(), [](const Json& w) { return w.is_string(); }))
      return list;
  }
  return Json::array({"/bin/sh", "-c", args});
}

// KEY=VALUE pairs (ENV, LABEL), or the older "KEY VALUE" form.
std::vector<std::pair<std::string, std::string>> pairs(const std::string& args) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::string> words = Words(args);
  // The first word decides the form. "GREETING hello world" has no "=" there, so everything after
  // the gap is one value, "hello world"; "A=1 B=2" gives two pairs.
  if (!words.empty() && words[0].find('=') == std::string::npos) {
    size_t gap = args.find_first_of(" \t");
    out.emplace_back(words[0],
                     gap == std::string::npos ? "" : unquoted(args.substr(args.find_first_not_of(" \t", gap))));
    return out;
  }
  // In this form, words without "=" are dropped.
  for (const auto& w : words) {
    size_t eq = w.find('=');
    if (eq != std::string::npos) out.emplace_back(w.substr(0, eq), unquoted(w.substr(eq + 1)));
  }
  return out;
}

// Changes the config that the base image handed down. CMD, ENTRYPOINT and WORKDIR replace the old
// value, while EXPOSE, ENV and LABEL add to what is there. Other keywords leave it alone.
void applyToConfig(const Instruction& ins, Json& config) {
  if (ins.keyword == "CMD") config["Cmd"] = commandForm(ins.args);
  if (ins.keyword == "ENTRYPOINT") config["Entrypoint"] = commandForm(ins.args);
  if (ins.keyword == "WORKDIR") config["WorkingDir"] = ins.args;
  if (ins.keyword == "EXPOSE") {
    Json exposed = MemberOr(config, "ExposedPorts", Json::object());
    // A port without a protocol is taken as TCP: "80" becomes "80/tcp", while "53/udp" stays as
    // written.
    for (const auto& w : Words(ins.args)) exposed[w.find('/') == std::string::npos ? w + "/tcp" : w] = Json::object();
    config["ExposedPorts"] = exposed;
  }
  if (ins.keyword == "ENV") {
    Json env = MemberOr(config, "Env", Json::array());
    for (const auto& [k, v] : pairs(ins.args)) {
      // Env is a list of "KEY=VALUE" strings, so setting a key means dropping its old entry and
      // appending the new one. Comparing with the "=" included keeps PATH from removing PATHEXT.
      Json kept = Json::array();
      for (const auto& e : env)
        if (!e.is_string() || e.get<std::string>().rfind(k + "=", 0) != 0) kept.push_back(e);
      kept.push_back(k + "=" + v);
      env = kept;
    }
    config["Env"] = env;
  }
  if (ins.keyword == "LABEL") {
    Json labels = MemberOr(config, "Labels", Json::object());
    for (const auto& [k, v] : pairs(ins.args)) labels[unquoted(k)] = v;
    config["Labels"] = labels;
  }
}

// The first source of a COPY or ADD that the context lacks, or "".
std::string missingSource(const Instruction& ins, const std::map<std::string, TarEntry>& context) {
  // A result of "" also covers what is not checked here: copies from another stage, the JSON form,
  // wildcards and URLs.
  std::vector<std::string> words;
  for (const auto& w : Words(ins.args)) {
    if (w.rfind("--from=", 0) == 0) return "";  // copied from another stage or image
    if (w.rfind("--", 0) != 0) words.push_back(w);
  }
  if (words.size() < 2 || words[0].front() == '[') return "";
  // The last word is the destination, so it is left out: "COPY a.txt src/ /app/" checks a.txt and
  // src.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    std::string src = words[i];
    if (src.find_first_of("*?[") != std::string::npos || src.find("://") != std::string::npos) continue;
    while (src.rfind("./", 0) == 0) src.erase(0, 2);
    while (src.size() > 1 && src.back() == '/') src.pop_back();
    if (src == "." || src == "/" || src.empty()) continue;
    // An absolute source counts from the root of the context, whose entries are looked up without
    // a leading slash.
    if (src[0] == '/') src.erase(0, 1);
    // A directory may have no entry of its own in the archive, so any entry below it counts as
    // well. The added "/" keeps "src" from matching "src2/x".
    bool found = context.count(src) > 0 || std::any_of(context.begin(), context.end(),
                                                       [&](const auto& e) { return e.first.rfind(src + "/", 0) == 0; });
    // The name is returned as written in the Dockerfile, since it goes into the error message.
    if (!found) return words[i];
  }
  return "";
}

Json streamText(const std::string& text) { return {{"stream", text}}; }
Json streamError(const std::string& message) { return {{"errorDetail", {{"message", message}}}, {"error", message}}; }

// Reads the context, checks the request and then plays the steps. Faults found before the steps
// get an HTTP error status; those found during the steps become an error line in a reply with
// status 200.
void build(Call& c) {
  std::string dockerfileName = c.req.get_param_value("dockerfile");
  if (dockerfileName.empty()) dockerfileName = "Dockerfile";
  // The leading "./" is taken off here and again at the lookup below; both must use the same name
  // or the Dockerfile is not found.
  TarReader tar(dockerfileName.rfind("./", 0) == 0 ? dockerfileName.substr(2) : dockerfileName);
  // The option is in MiB and the shift turns it into bytes: 2 becomes 2097152.
  const size_t limit = static_cast<size_t>(c.sim.opts.maxBuildContextMB) << 20;
  size_t received = 0;
  bool whole = ReadBody(c, [&](const char* data, size_t size) {
    received += size;
    // The chunk that crosses the limit and those after it are counted but not parsed, so memory
    // use stops growing with them.
    if (received <= limit) tar.Feed(data, size);
    return true;
  });
  // This and the later refusals wait until the body has been read.
  if (c.req.get_param_value("version") == "2")
    return DockerError(c, 400, "BuildKit is not offered by this engine; use the classic builder");
  if (!c.req.get_param_value("remote").empty())
    return DockerError(c, 400, "only a build context sent with the request is supported");
  std::vector<std::string> tags;
  // Every tag is checked before the first step, so a malformed one is refused before an image is
  // pulled or stored.
  for (size_t i = 0; i < c.req.get_param_value_count("t"); ++i) {
    ImageRef ref;
    if (!ParseImageRef(c.req.get_param_value("t", i), ref)) return DockerError(c, 400, "invalid reference format");
    tags.push_back(ref.text());
  }
  // This must come before Finish, because the reader was not given the whole archive once the
  // limit was passed.
  if (received > limit)
    return DockerError(c, 413,
                       "the build context is larger than the simulator's limit of " +
                           std::to_string(c.sim.opts.maxBuildContextMB) + " MiB (qc-sim --max-build-context)");
  if (!whole) return DockerError(c, 400, "the build context could not be read to its end");
  if (!tar.Finish()) return DockerError(c, 400, tar.error());
  const std::map<std::string, TarEntry>& context = tar.entries();
  std::string error;
  auto file = context.find(dockerfileName.rfind("./", 0) == 0 ? dockerfileName.substr(2) : dockerfileName);
  if (file == context.end()) return DockerError(c, 500, "Cannot locate specified Dockerfile: " + dockerfileName);
  std::vector<Instruction> steps;
  if (!ParseDockerfile(file->second.content, steps, error)) return DockerError(c, 400, error);
  if (steps.empty()) return DockerError(c, 400, "the Dockerfile (" + dockerfileName + ") cannot be empty");
  std::map<std::string, std::string> args;
  // Parsing does not throw; when the parameter is absent or malformed the result is not an object,
  // and the defaults of the ARG lines hold.
  Json buildArgs = Json::parse(c.req.get_param_value("buildargs"), nullptr, false);
  size_t first = 0;
  // Collects the ARG lines ahead of the first FROM, whose values ParseFrom receives. A build
  // argument overrides the default: "ARG TAG=1.0" with {"TAG":"2.0"} gives 2.0. Names that no such
  // line declares are ignored.
  for (; first < steps.size() && steps[first].keyword == "ARG"; ++first) {
    std::string decl = steps[first].args;
    size_t eq = decl.find('=');
    std::string key = eq == std::string::npos ? decl : decl.substr(0, eq);
    args[key] = eq == std::string::npos ? "" : unquoted(decl.substr(eq + 1));
    if (buildArgs.is_object() && buildArgs.contains(key) && buildArgs[key].is_string()) args[key] = buildArgs[key];
  }
  // The first step after those ARG lines must be a FROM, which guarantees that `current` is filled
  // before another step changes it.
  if (first == steps.size() || steps[first].keyword != "FROM")
    return DockerError(c, 400, "no build stage in current context");
  bool quiet = QueryFlag(c, "q");
  const std::string& regHost = c.sim.opts.regHost;
  std::string body;
  // Quiet mode silences progress text only; error lines and the image id are added to `body`
  // directly.
  auto say = [&](const std::string& text) {
    if (!quiet) body += StreamLine(streamText(text));
  };
  // A return inside this callback ends the build but not the handler: the text gathered so far,
  // with the error as its last line, is still sent.
  c.sim.store.withSpace(c.space, [&](Space& s) {
    std::map<std::string, Stage> stages;
    Stage current;
    std::string baseId;
    for (size_t i = 0; i < steps.size(); ++i) {
      const Instruction& ins = steps[i];
      say("Step " + std::to_string(i + 1) + "/" + std::to_string(steps.size()) + " : " + ins.keyword +
          (ins.args.empty() ? "" : " " + ins.args) + "\n");
      // The leading ARG lines were dealt with above and only appear in the step count. A later ARG
      // goes on like other steps and so affects the image id.
      if (ins.keyword == "ARG" && i < first) continue;
      if (ins.keyword == "FROM") {
        FromLine from;
        if (!ParseFrom(ins.args, args, from, error)) return void(body += StreamLine(streamError(error)));
        // The order of lookup matters: a stage of this build hides a stored image of the same
        // name, and the registry's images are tried last.
        if (auto named = stages.find(from.image); named != stages.end()) {
          current = named->second;
        } else if (EngineImage* stored = s.docker.find(from.image)) {
          current = {stored->id, stored->size, stored->config};
        } else {
          ImageRef ref;
          if (!ParseImageRef(from.image, ref)) return void(body += StreamLine(streamError("invalid reference format")));
          const PublicImage* image = FindPublicImage(ref, regHost);
          if (!image) return void(body += StreamLine(streamError(PullDenied(ref.repository()))));
          say(ref.tag + ": Pulling from " + ref.path + "\n");
          EngineImage pulled{
              PublicImageId(*image, ref.tag), {ref.text()}, "", kPublicImageCreated, image->size, image->config};
          // Copied before the next line moves `pulled` away.
          current = {pulled.id, pulled.size, pulled.config};
          s.docker.store(std::move(pulled));
          say("Status: Downloaded newer image for " + ref.text() + "\n");
        }
        // Each FROM overwrites this, so the built image records the base of the last stage.
        baseId = current.id;
        if (!from.stage.empty()) stages[from.stage] = current;
        say(" ---> " + ShortId(current.id) + "\n");
        continue;
      }
      if (ins.keyword == "COPY" || ins.keyword == "ADD") {
        std::string missing = missingSource(ins, context);
        if (!missing.empty())
          return void(body += StreamLine(streamError(
                          ins.keyword + " failed: file not found in build context or excluded by .dockerignore: stat " +
                          missing + ": file does not exist")));
      }
      // The id is made up for the message; no container exists.
      if (ins.keyword == "RUN") say(" ---> Running in " + c.sim.store.newId(12) + "\n");
      applyToConfig(ins, current.config);
      // Each id is derived from the one before it and the step's text, so changing a step changes
      // the input of every id after it in the stage. For "CMD ls" the input is the old id, a line
      // break and "CMD ls".
      current.id = DockerImageId(current.id + "\n" + ins.keyword + " " + ins.args);
      say(" ---> " + ShortId(current.id) + "\n");
    }
    EngineImage built{current.id, tags, baseId, NowEpoch(), current.size, current.config};
    // `built` holds its own copies of the id and config, so `current` can still be used for the
    // lines below.
    s.docker.store(std::move(built));
    // Written in quiet mode too, so a client can read the id from the stream either way.
    body += StreamLine({{"aux", {{"ID", current.id}}}});
    if (quiet) body += StreamLine(streamText(current.id + "\n"));
    say("Successfully built " + ShortId(current.id) + "\n");
    for (const auto& tag : tags) say("Successfully tagged " + tag + "\n");
  });
  c.res.status = 200;
  c.res.set_content(body, "application/json");
}

}  // namespace

// The streamsBody flag goes with build reading the body itself through ReadBody, in place of using
// c.req.body.
std::vector<RouteDef> DockerBuildRoutes() {
  return {{"POST", DockerPath("/build"), TokenRule::Ignored, build, /*streamsBody=*/true}};
}

}  // namespace qc::sim
