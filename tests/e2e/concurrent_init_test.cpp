// Two init runs at the same time in one home: whichever finishes last, the settings file
// parses and the stored client certificate and private key belong together.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "fault_support.h"
#include "harness.h"

namespace e2e::faults {
namespace {

TEST(ConcurrentInit, TwoRunsLeaveOneWholeSet) {
  World world;
  Sim sim(world, {"--namespace", "team"});
  world.addCfScript();
  world.addDockerScript();
  world.loginCf();
  // Several rounds, so that the two runs' writes interleave in more than one way.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RunResult first, second;
    std::thread other([&] { second = world.run({"init"}); });
    first = world.run({"init"});
    other.join();
    for (const RunResult* r : {&first, &second}) {
      expectOrderlyEnd(*r);
      // A run may read the pair while the other one replaces it: it then fails with a clear
      // message, never with a success over a broken set.
      if (r->status != 0) {
        EXPECT_EQ(r->status, 1) << r->out;
        expectFailedWithMessage(*r);
      }
    }
    const auto files = snapshot(world.home());
    for (const auto& [path, content] : files) EXPECT_FALSE(contains(path, ".tmp")) << "left behind: " << path;
    // The certificate directory and the one set it names (the Windows build swaps the directory
    // itself): the set the other run replaced is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(world.home() + "/.vyx/certs"),
                            std::filesystem::directory_iterator()),
              WindowsBuild() ? 1 : 2);
    ASSERT_TRUE(files.count(kSettingsFile));
    nlohmann::json settings = nlohmann::json::parse(files.at(kSettingsFile), nullptr, false);
    ASSERT_TRUE(settings.is_object()) << files.at(kSettingsFile);
    EXPECT_FALSE(settings.value("reg_host", "").empty());
    ASSERT_TRUE(files.count(kCertDir + "/cert.pem") && files.count(kCertDir + "/key.pem"));
    ASSERT_TRUE(matchingPair(files.at(kCertDir + "/cert.pem"), files.at(kCertDir + "/key.pem")))
        << "cert.pem and key.pem are of different sets";
    // The set that is in place serves the next command.
    RunResult next = world.run({"namespace", "get"});
    EXPECT_EQ(next.status, 0) << next.out;
  }
}

}  // namespace
}  // namespace e2e::faults
