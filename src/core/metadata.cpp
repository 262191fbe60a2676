// The plug-in's metadata: the qc namespace and its command entries, and look-ups in them.
#include "core/multi_cmd.h"

namespace qc {
namespace {

// Used for the namespace and for each command entry, so the two cannot drift apart.
constexpr const char* kNamespace = "qc";

// One row of the command table. The help text has its own table of names and descriptions in
// core/help.cpp, so a change to a command's wording here does not show up there.
struct CommandEntry {
  const char* name;
  const char* description;
  const char* usage;
};

// In the order the host lists them; the last entry hands every other word to the plug-in.
constexpr CommandEntry kCommands[] = {
    {"build", "Build an image from a Dockerfile (docker is required)",
     "halcyra qc build [--tag|-t TAG_NAME] [--no-cache] [--pull] [--quiet] DOCKER_FILE_PATH"},
    {"group", "Manage scaling groups",
     "halcyra qc group list|create|update|rm|inspect|instances [COMMAND OPTIONS] [ARGUMENTS...]"},
    {"images", "List images (docker is required)", "halcyra qc images [COMMAND OPTIONS] [ARGUMENTS...]"},
    {"inspect", "Return low-level information on a container or image (docker is required)",
     "halcyra qc inspect [COMMAND OPTIONS] [ARGUMENTS...]"},
    {"volume", "Manage persistent volume storage", "halcyra qc volume list|create|rm|inspect VOLUME_NAME"},
    {"ip", "Manage public IP addresses to single container",
     "halcyra qc ip list|bind|unbind|request|release [IP_ADDRESS] [CONTAINER_INSTANCE_ID]"},
    {"namespace", "Manage your Qel Containers private registry", "halcyra qc namespace set|get [NAMESPACE]"},
    {"route", "Manage hostname routing to groups",
     "halcyra qc route map|unmap [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME"},
    {"info", "Display information about Qel Containers", "halcyra qc info"},
    {"init", "Initialize Qel Containers CLI", "halcyra qc init"},
    {"pause", "Pause all processes within a container (docker is required)",
     "halcyra qc pause [COMMAND OPTIONS] [ARGUMENTS...]"},
    {"ps", "List containers (docker is required)", "halcyra qc ps [COMMAND OPTIONS] [ARGUMENTS...]"},
    {"restart", "Restart a running container (docker is required)",
     "halcyra qc restart [COMMAND OPTIONS] [ARGUMENTS...]"},
    {"rm", "Remove one or more containers (docker is required)", "halcyra qc rm CONTAINER_INSTANCE_IDs..."},
    {"rmi", "Remove one or more images", "halcyra qc rmi IMAGE_NAMES..."},
    {"run", "Run a command in a new container", "halcyra qc run [COMMAND OPTIONS] [ARGUMENTS...]"},
    {"search", "Search for an image on Docker Hub (docker is required)",
     "halcyra qc search [COMMAND OPTIONS] [ARGUMENTS...]"},
    {"start", "Start a stopped container (docker is required)", "halcyra qc start [COMMAND OPTIONS] [ARGUMENTS...]"},
    {"stop", "Stop a running container (docker is required)", "halcyra qc stop [COMMAND OPTIONS] [ARGUMENTS...]"},
    {"unpause", "Unpause a paused container (docker is required)",
     "halcyra qc unpause [COMMAND OPTIONS] [ARGUMENTS...]"},
    {"cpi", "Copy image", "halcyra qc cpi SOURCE_IMAGE DESTINATION_IMAGE"},
    {"logs", "Retrieve container logs", "halcyra qc logs [--stderr] CONTAINER_INSTANCE_ID"},
    {"update", "Update Qel Containers plug-in", "halcyra qc update"},
    {"help", "Show help of Qel Containers plug-in", "halcyra qc help COMMAND"},
    {"*", "", ""},
};

}  // namespace

// Builds a fresh object on each call from constants alone, so it needs neither `context` nor
// `vantoHost` and works before Run has set them.
PluginMetadata MultiCmd::GetMetadata() const {
  PluginMetadata metadata;
  metadata.Name = "Qel-Containers";
  metadata.Version = {0, 8, 500};
  metadata.MinCliVersion = {0, 0, 1};
  metadata.Namespaces = {{kNamespace, "Manage containers on Halcyra"}};
  // Keeps the table's order, which leaves the "*" entry last.
  for (const auto& c : kCommands) {
    metadata.Commands.push_back(Command{kNamespace, c.name, "", c.description, c.usage, std::nullopt});
  }
  return metadata;
}

// Exact, case-sensitive search in which the first match wins. The dispatcher shows the result when
// a subcommand is missing or unknown, and answerHelp uses it to tell whether a word is a command
// at all.
std::string MultiCmd::getUsageForCommand(const std::string& str) const {
  // The loop's range is a member of the temporary metadata, whose lifetime is extended to the end
  // of the loop; the return value is a string of its own, so nothing refers to the temporary
  // afterwards.
  for (const auto& c : GetMetadata().Commands)
    if (c.Name == str) return c.Usage;
  // An unknown word gives the same empty text as the "*" entry, so callers cannot tell the two
  // apart.
  return "";
}

// Searches the same way as getUsageForCommand: "rmi" gives "Remove one or more images". answerHelp
// calls it only once the usage has turned out non-empty, so there the word is known to be in the
// table.
std::string MultiCmd::getDescriptionForCommand(const std::string& str) const {
  for (const auto& c : GetMetadata().Commands)
    if (c.Name == str) return c.Description;
  // Reached for a word without an entry; no error is raised, so a caller that cares must test for
  // empty text.
  return "";
}

}  // namespace qc
