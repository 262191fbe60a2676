// What the host and the user see of the plug-in without any login: the metadata answer, the
// help texts, and the trace-file warning at start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_settings.h"
#include "harness.h"
#include "plugin_texts.h"

namespace e2e {
namespace {

// The texts are spliced unescaped into the expected JSON record and into the expected per-command
// help, so an entry here may hold no double quote, backslash or line break.
struct CommandEntry {
  std::string name, description, usage;
};

// The command entries the host must receive, in this order.
const std::vector<CommandEntry> kCommands = {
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

// The help text as the user reads it; the documentation address is a build setting, so its
// line is checked apart.
const std::string kDocsLineMark = "<documentation address>";
// Kept as a literal of its own instead of being built from kCommands, because the two differ: the
// order is not the same, Docker commands carry a "(Docker)" tag, and "ip" reads "for single
// container" here but "to single container" there. A changed description therefore has to be
// edited in both places. kDocsLineMark must stay defined above, since this string is built from it
// at start-up.
const std::string kHelp =
    "\nUSAGE:\n"
    "    halcyra qc COMMAND [COMMAND OPTIONS] [ARGUMENTS...]\n"
    "\n"
    "Qel Containers commands:\n"
    "\n"
    "    build(Docker)       Build an image from a Dockerfile.\n"
    "    group               Manage scaling groups.\n"
    "    images(Docker)      List images.\n"
    "    inspect(Docker)     Return low-level information on a container or image.\n"
    "    info                Display information about Qel Containers.\n"
    "    init                Initialize Qel Containers CLI.\n"
    "    ip                  Manage public IP addresses for single container.\n"
    "    logs                Retrieve container logs.\n"
    "    namespace           Manage your Qel Containers private registry.\n"
    "    pause(Docker)       Pause all processes within a container.\n"
    "    ps(Docker)          List containers.\n"
    "    restart(Docker)     Restart a running container.\n"
    "    rm(Docker)          Remove one or more containers.\n"
    "    rmi                 Remove one or more images.\n"
    "    run(Docker)         Run a command in a new container.\n"
    "    route               Manage hostname routing to groups.\n"
    "    search(Docker)      Search for an image on Docker Hub.\n"
    "    start(Docker)       Start a stopped container.\n"
    "    stop(Docker)        Stop a running container.\n"
    "    unpause(Docker)     Unpause a paused container.\n"
    "    update              Update Qel Containers plug-in.\n"
    "    volume              Manage persistent volume storage.\n"
    "    cpi                 Copy image.\n"
    "    help\n"
    "\n"
    "You can run \"docker COMMAND --help\" for more information on commands that are followed by (Docker).\n"
    "Use \"export HALCYRA_TRACE=true\" or \"halcyra qc COMMAND -v|--verbose [COMMAND OPTIONS] [ARGUMENTS...]\" "
    "to enable debug mode.\n"
    "\n"
    "For a full list of CLI commands, see the Qel Containers documentation at\n" +
    kDocsLineMark +
    "\n"
    "\n"
    "\n";

// Replaces the documentation address (the line after its announcement) by the mark, after
// checking its form.
std::string withDocsLineMarked(const std::string& help) {
  // The line break belongs to the announcement, so after skipping its length `start` stands on the
  // first character of the address.
  const std::string announce = "documentation at\n";
  size_t start = help.find(announce);
  // Without the announcement the text goes back unchanged; it then lacks the mark and the caller's
  // comparison with kHelp fails, showing the whole text.
  if (start == std::string::npos) return help;
  start += announce.size();
  // `end` stops at the line break and leaves it in place: the text from there on supplies the "\n"
  // that follows the mark in kHelp.
  size_t end = help.find('\n', start);
  std::string address = help.substr(start, end - start);
  EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
  const std::string path = "/docs/containers/container_index.html";
  // The size is compared first so that the subtraction cannot wrap below zero for a short address.
  // Being strictly longer than the path also rules out an address that is the path alone.
  EXPECT_TRUE(address.size() > path.size() && address.compare(address.size() - path.size(), path.size(), path) == 0)
      << address;
  return help.substr(0, start) + kDocsLineMark + help.substr(end);
}

// Each test gets a new fixture object and so a World of its own: scripts, login and files set up
// in one test do not reach the next.
class MetadataAndHelp : public testing::Test {
 protected:
  void SetUp() override { world.addCfScript(); }
  World world;
};

TEST_F(MetadataAndHelp, MetadataRequestWritesTheCompactRecordAlone) {
  std::string commands;
  // Entries are joined in table order with commas between them and none at the ends. The closing
  // "*" entry takes part too, with an empty description and usage.
  for (const auto& c : kCommands) {
    if (!commands.empty()) commands += ",";
    commands += "{\"Namespace\":\"qc\",\"Name\":\"" + c.name + "\",\"Alias\":\"\",\"Description\":\"" + c.description +
                "\",\"Usage\":\"" + c.usage + "\",\"Flags\":null}";
  }
  // The version numbers come from the build settings, so a new version needs no edit here. The
  // record is compared as one string, which also pins the order of the keys and the absence of
  // spaces, things a JSON parser would let pass.
  const std::string expected =
      "{\"Name\":\"Qel-Containers\",\"Version\":{\"Major\":" + std::to_string(qc::settings::kVersionMajor) +
      ",\"Minor\":" + std::to_string(qc::settings::kVersionMinor) +
      ",\"Build\":" + std::to_string(qc::settings::kVersionBuild) +
      "},"
      "\"MinCliVersion\":{\"Major\":0,\"Minor\":0,\"Build\":1},"
      "\"Namespaces\":[{\"Name\":\"qc\",\"Description\":\"Manage containers on Halcyra\"}],"
      "\"Commands\":[" +
      commands + "]}";

  // No `cf` on PATH and no configuration: the metadata answer needs neither.
  World bare;
  // PATH is narrowed to this world's own script directory, where no script was added, so a `cf`
  // installed on the machine cannot be picked up by accident.
  RunResult r = bare.run({"SendMetadata"}, {{"PATH", bare.binDir()}});
  EXPECT_EQ(r.out, expected);  // no newline after the record
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // Answering the host must leave no trace in the home directory either.
  EXPECT_FALSE(bare.fileExists(".halcyra"));
}

// The near misses are a different case, a word too many and a longer word that begins with the
// right one. Each must be treated as an ordinary command.
TEST_F(MetadataAndHelp, OnlyTheExactSingleWordIsTheMetadataRequest) {
  world.loginCf();
  world.addScript("docker", "printf '%s\\n' \"$@\" > \"$HOME/docker-args\"\n");
  world.writeFile(".vyx/certs/127.0.0.1/ca.pem", "");
  const Args cases[] = {{"sendmetadata"}, {"SendMetadata", "extra"}, {"SendMetadataX"}};
  for (const Args& args : cases) {
    SCOPED_TRACE(args[0]);
    RunResult r = world.run(args);
    // "Qel-Containers" is the record's Name value, so finding it would mean that the metadata
    // answer was given.
    EXPECT_EQ(r.out.find("Qel-Containers"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    // The words reached the dispatcher unchanged and went on to the Docker pass-through.
    std::string recorded = world.readFile("docker-args");
    // For {"SendMetadata", "extra"} the tail is "SendMetadata\nextra\n". Only the end of the
    // recording is compared, which leaves room for arguments placed ahead of the typed words.
    std::string tail;
    for (const auto& a : args) tail += a + "\n";
    EXPECT_EQ(recorded.substr(recorded.size() - tail.size()), tail);
  }
}

TEST_F(MetadataAndHelp, HelpAloneShowsTheWholeHelpText) {
  RunResult r = world.run({"help"});
  EXPECT_EQ(withDocsLineMarked(r.out), kHelp);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(MetadataAndHelp, HelpOfOneCommandShowsItsNameDescriptionAndUsage) {
  for (const auto& c : kCommands) {
    // "*" is in the metadata list but is no command to ask help for; the next test expects it to
    // be refused.
    if (c.name == "*") continue;
    SCOPED_TRACE(c.name);
    RunResult r = world.run({"help", c.name});
    EXPECT_EQ(r.out, "NAME:\n   " + c.name + " - " + c.description + "\n\nUSAGE:\n   " + c.usage + "\n\n");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(MetadataAndHelp, HelpRejectsUnknownCommandsAndExtraWords) {
  struct Case {
    Args args;
    std::map<std::string, std::string> env;
    std::string out;
  };
  // "Group" shows that names are matched by case, and the colour cases that NO_COLOR wins over
  // HALCYRA_COLOR. Two words give the usage block even when the first is a real command, as in
  // "group list".
  const Case cases[] = {
      {{"help", "foo"}, {}, "halcyra: 'foo' is not a registered command. See 'halcyra qc help'.\n"},
      {{"help", "*"}, {}, "halcyra: '*' is not a registered command. See 'halcyra qc help'.\n"},
      {{"help", "Group"}, {}, "halcyra: 'Group' is not a registered command. See 'halcyra qc help'.\n"},
      {{"help", "foo"},
       {{"HALCYRA_COLOR", "true"}},
       "halcyra: 'foo' is not a registered command. See '\x1b[1;33mhalcyra qc help\x1b[0m'.\n"},
      {{"help", "foo"},
       {{"HALCYRA_COLOR", "true"}, {"NO_COLOR", "1"}},
       "halcyra: 'foo' is not a registered command. See 'halcyra qc help'.\n"},
      {{"help", "a", "b"}, {}, UsageBlock("halcyra qc help COMMAND")},
      {{"help", "group", "list"}, {}, UsageBlock("halcyra qc help COMMAND")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    RunResult r = world.run(c.args, c.env);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(MetadataAndHelp, UnopenableTraceFileIsReportedOnStandardError) {
  // The parent directory does not exist, so opening the file fails whatever the user's rights. A
  // HALCYRA_TRACE value like this one is taken as a file path, unlike "true".
  const std::string path = world.root() + "/no-such-dir/trace.log";
  RunResult r = world.run({"help", "init"}, {{"HALCYRA_TRACE", path}});
  // Only the beginning of standard error is compared, so the warning must come first but other
  // text may follow it.
  EXPECT_EQ(r.err.rfind("An error occurred when creating log file '" + path + "':\nopen " + path +
                            ": no such file or directory\n\n",
                        0),
            0u)
      << r.err;
  // The failed trace file costs the user nothing but the warning: the help still arrives whole on
  // standard output and the status stays 0.
  EXPECT_EQ(r.out, "NAME:\n   init - Initialize Qel Containers CLI\n\nUSAGE:\n   halcyra qc init\n\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace e2e
