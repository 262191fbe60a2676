// The plug-in's own settings file: written whole by init, read back by the commands that need
// an initialised plug-in, and a broken file stopping them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

const std::string kMustInit =
    "The Qel Containers CLI must be initialized. Enter \"halcyra qc init\" to initialize it.\n";

// The exact text init is expected to write, keys in alphabetical order and no final newline. Tests
// also write it themselves to get an initialised plug-in without running init. The host is
// inserted unescaped, so it must not contain quotes or backslashes.
std::string settingsText(const std::string& regHost) {
  return "{\n"
         "  \"api_key\": \"\",\n"
         "  \"cf_path\": \"cf\",\n"
         "  \"docker_path\": \"docker\",\n"
         "  \"os_tenant\": \"\",\n"
         "  \"os_user\": \"\",\n"
         "  \"prog_name\": \"vyx\",\n"
         "  \"reg_host\": \"" +
         regHost + "\"\n}";
}

// Provides only the cf script and a login. No simulator runs unless a test makes one, and such a
// Sim is declared after the fixture's world exists, so it is destroyed first.
class Settings : public testing::Test {
 protected:
  void SetUp() override {
    world.addCfScript();
    world.loginCf();
  }
  World world;
};

TEST_F(Settings, InitWritesAllKeysSortedAndIndented) {
  Sim sim(world);
  RunResult init = sim.init();
  ASSERT_EQ(init.status, 0) << init.out;
  std::string text = world.readFile(kSettingsFile);
  // The host is taken from the file under test, as it is not known beforehand. A missing key
  // yields an empty text, which the next check catches.
  std::string regHost = nlohmann::json::parse(text).value("reg_host", "");
  EXPECT_FALSE(regHost.empty());
  // One final newline is tolerated, since settingsText() has none.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  EXPECT_EQ(text, settingsText(regHost));
}

// Init never runs here, so the host in the output can only have come from the file.
TEST_F(Settings, CommandsReadTheRegistryHostBack) {
  world.writeFile(kSettingsFile, settingsText("registry.example.test"));
  RunResult r = world.run({"info"});
  EXPECT_NE(r.out.find("registry.example.test"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(kMustInit), std::string::npos);
}

TEST_F(Settings, UninitialisedPluginIsToldToInit) {
  const std::vector<std::vector<std::string>> commands = {{"info"}, {"group", "create", "--name", "g1", "img"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    RunResult r = world.run(args);
    EXPECT_NE(r.out.find(kMustInit), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("FAILED"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 1);
  }
}

// A list is valid JSON but not the object the settings need. It must count as a broken file, not
// as a missing one, so the init hint must not appear.
TEST_F(Settings, SettingsFileHoldingAListStopsTheCommand) {
  const std::vector<std::vector<std::string>> commands = {{"info"}, {"group", "create", "--name", "g1", "img"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    // Written anew for each command, so that both start from the same content.
    world.writeFile(kSettingsFile, "[1, 2]");
    RunResult r = world.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.find(kMustInit), std::string::npos) << r.out;
    EXPECT_EQ(world.readFile(kSettingsFile), "[1, 2]");
  }
}

TEST_F(Settings, DebugValueFollowsTheVerboseSwitch) {
  world.writeFile(kSettingsFile, settingsText("registry.example.test"));
  auto debugLine = [](const std::string& out) {
    size_t at = out.find("Debug mode");
    return at == std::string::npos ? std::string("<none>") : out.substr(at, out.find('\n', at) - at);
  };
  std::string quiet = debugLine(world.run({"info"}).out);
  std::string verbose = debugLine(world.run({"info", "-v"}).out);
  EXPECT_EQ(quiet.find("true"), std::string::npos) << quiet;
  EXPECT_NE(verbose.find("true"), std::string::npos) << verbose;
}

// Local configuration files nested beyond any sensible depth stop the command with a message
// naming the file, which is left as it is; one as deep as allowed is read.
TEST_F(Settings, DeeplyNestedConfigurationFilesAreRefused) {
  Sim sim(world);
  // Init must succeed first, so that both files exist and are valid before they are deepened.
  ASSERT_EQ(sim.init().status, 0);
  // `doc` with a member holding lists, `depth` levels in all.
  auto deepened = [](const std::string& doc, size_t depth) {
    nlohmann::json parsed = nlohmann::json::parse(doc);
    std::string text = parsed.dump();
    text.pop_back();
    // The closing brace was removed to append one more member. The outer object is level one, so
    // the lists supply depth - 1: depth 3 gives {...,"deep":[[]]}. The document must be a
    // non-empty object, or the comma would be misplaced.
    return text + ",\"deep\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  const std::string settingsFile = world.home() + "/" + kSettingsFile;
  const std::string files[] = {settingsFile, world.cfConfigPath()};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string original = world.readFile(file);
    // 65 is the first depth refused; 9999 is far beyond it and must end in the same message, not a
    // crash.
    for (size_t depth : {size_t{65}, size_t{9999}}) {
      const std::string deep = deepened(original, depth);
      world.writeFile(file, deep);
      RunResult r = world.run({"init"});
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find(ShownPath(file) + ": the document is nested deeper than 64 levels\n"), std::string::npos)
          << r.out;
      // Compared inside EXPECT_TRUE so that a failure does not print thousands of brackets.
      EXPECT_TRUE(world.readFile(file) == deep) << "the file was rewritten";
    }
    world.writeFile(file, deepened(original, 64));
    RunResult atTheLimit = world.run({"init"});
    EXPECT_EQ(atTheLimit.status, 0) << atTheLimit.out;
    // Puts the file back, so that the next one is tested with this one in its normal state.
    world.writeFile(file, original);
  }
}

}  // namespace
}  // namespace e2e
