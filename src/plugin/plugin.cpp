// The host contract: the metadata request answered as compact JSON, or one command run.
#include "plugin/plugin.h"

#include <exception>
#include <string_view>

#include "support/failure.h"
#include "support/json.h"
#include "support/text_forms.h"
#include "terminal/console.h"

namespace qc {
namespace {

using json::Json;

constexpr std::string_view kMetadataRequest = "SendMetadata";

Json encodeVersion(const VersionType& v) {
  Json out = Json::object();
  out["Major"] = v.Major;
  out["Minor"] = v.Minor;
  out["Build"] = v.Build;
  return out;
}

// A disengaged optional becomes JSON null, while a present but empty vector becomes [], so the
// host can tell the two apart.
Json encodeFlags(const std::optional<std::vector<Flag>>& flags) {
  if (!flags) return nullptr;
  Json out = Json::array();
  for (const auto& f : *flags) {
    Json flag = Json::object();
    flag["Name"] = f.Name;
    flag["Description"] = f.Description;
    flag["HasValue"] = f.HasValue;
    out.push_back(std::move(flag));
  }
  return out;
}

}  // namespace

// Major 1, Minor 2 and Build 3 give "1.2.3".
std::string VersionType::String() const { return Textf("%d.%d.%d", {Major, Minor, Build}); }

// Both lists start as JSON arrays, so a plug-in without namespaces or commands is written with []
// there and not with null.
std::string EncodeMetadata(const PluginMetadata& metadata) {
  Json namespaces = Json::array();
  for (const auto& ns : metadata.Namespaces) {
    Json entry = Json::object();
    entry["Name"] = ns.Name;
    entry["Description"] = ns.Description;
    namespaces.push_back(std::move(entry));
  }
  Json commands = Json::array();
  for (const auto& c : metadata.Commands) {
    Json entry = Json::object();
    entry["Namespace"] = c.Namespace;
    entry["Name"] = c.Name;
    entry["Alias"] = c.Alias;
    entry["Description"] = c.Description;
    entry["Usage"] = c.Usage;
    entry["Flags"] = encodeFlags(c.Flags);
    commands.push_back(std::move(entry));
  }
  Json out = Json::object();
  out["Name"] = metadata.Name;
  out["Version"] = encodeVersion(metadata.Version);
  out["MinCliVersion"] = encodeVersion(metadata.MinCliVersion);
  out["Namespaces"] = std::move(namespaces);
  out["Commands"] = std::move(commands);
  return json::Compact(out);
}

int Start(Plugin& plugin, int argc, char** argv) {
  // The comparison is of the text, since the constant is a string_view. With a further argument
  // argc is no longer 2, and the request word is passed on to Run like other arguments.
  if (argc == 2 && argv[1] == kMetadataRequest) {
    std::string encoded;
    try {
      // The whole answer is built before anything is written, so an exception here leaves standard
      // output empty and ends in status 2; a failed write gives 1.
      encoded = EncodeMetadata(plugin.GetMetadata());
    } catch (const std::exception& e) {
      WriteStderr(Textf("%v\n", {e.what()}));
      return 2;
    }
    // One write, no newline. A host that cannot get the answer is told by the exit status.
    try {
      WriteStdout(encoded);
    } catch (const CommandFailure&) {
      // The write error is read back below.
    }
    if (MaybeError failed = StdoutWriteError()) {
      WriteStderr(failed->message + "\n");
      return 1;
    }
    return 0;
  }
  // The metadata is needed here only for its Name, which picks the plug-in's directory.
  PluginMetadata metadata = plugin.GetMetadata();
  std::unique_ptr<PluginContext> context = NewPluginContext(metadata.Name);
  std::vector<std::string> args;
  // Starting at 1 leaves out the program's own name; with no arguments the list is empty.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return plugin.Run(*context, args);
}

}  // namespace qc
