// What the programs the plug-in starts inherit: their three standard streams and nothing else,
// in particular none of the plug-in's connections to the service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "service_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class ChildDescriptors : public InitialisedWorld {
 protected:
  ChildDescriptors() : InitialisedWorld({"--namespace", "team"}) {}  // info then succeeds
  void SetUp() override {
    E2E_SKIP_ON_WINDOWS_BUILD("the scripts would list the descriptors of the stand-in's shell, not what it inherited");
    InitialisedWorld::SetUp();
    fs::create_directories(recordDir());
  }

  std::string recordDir() const { return world.root() + "/descriptors"; }

  // A script `name` that lists the descriptors its shell holds into a file of its own, then
  // does `rest`. The listing is made by a second shell, which redirects its own output, so
  // the script's shell holds only what it received (and the script file it reads commands
  // from) while it is listed.
  void addRecorder(const std::string& name, const std::string& rest) {
    world.addScript(name, "sh -c 'ls -l /proc/$PPID/fd >\"$0\"' '" + recordDir() + "/" + name + ".'$$\n" + rest);
  }

  // Every listing of `name`'s runs: for each, its descriptors beyond the standard three that
  // are not the script file itself, and any socket at all. Fails when there was no run.
  std::vector<std::string> unexpected(const std::string& name) {
    std::vector<std::string> found;
    int runs = 0;
    for (const auto& entry : fs::directory_iterator(recordDir())) {
      if (entry.path().filename().string().rfind(name + ".", 0) != 0) continue;
      ++runs;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        const size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        const std::string fd = line.substr(line.rfind(' ', arrow - 1) + 1, arrow - line.rfind(' ', arrow - 1) - 1);
        const std::string target = line.substr(arrow + 4);
        const bool standard = fd == "0" || fd == "1" || fd == "2";
        if (target.rfind("socket:", 0) == 0 || (!standard && target != world.binDir() + "/" + name))
          found.push_back(fd + " -> " + target);
      }
    }
    EXPECT_GT(runs, 0) << name << " never ran";
    return found;
  }
};

TEST_F(ChildDescriptors, VersionFetchOfInfoGetsNoneOfTheConnections) {
  addRecorder("curl", "exit 6\n");
  RunResult r = world.run({"info"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(unexpected("curl"), std::vector<std::string>{});
}

TEST_F(ChildDescriptors, DockerRunsOfInitGetNoneOfTheConnections) {
  addRecorder("docker", "[ -t 0 ] || cat >/dev/null 2>&1\nexit 0\n");
  RunResult r = world.run({"init"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(unexpected("docker"), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
