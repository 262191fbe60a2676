// Bad files and disks under init: a read-only home, a settings file that is not JSON, paths
// that should be directories but are files, a full disk and a file-size limit. Each ends with
// "FAILED" or the store's message, exit status 1, and the settings and certificate files of
// the previous init as they were, with no temporary file left beside them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fault_support.h"
#include "harness.h"

namespace e2e::faults {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class BadFiles : public InitialisedWorld {
 protected:
  BadFiles() : InitialisedWorld({"--namespace", "team"}) {}

  void SetUp() override {
    E2E_SKIP_ON_WINDOWS_BUILD("file-system faults made with mount namespaces and resource limits of a POSIX process");
    InitialisedWorld::SetUp();
    if (HasFatalFailure()) return;
    before = snapshot(world.home());
    ASSERT_TRUE(before.count(kSettingsFile));
    for (const std::string& file : kCertFiles) ASSERT_TRUE(before.count(file)) << file;
  }

  // Whether this machine lets the tests make private mounts (needs the right to unshare the
  // mount namespace, as root in most containers).
  bool privateMountsWork() {
    RunResult probe = world.runProgram({"unshare", "-m", "true"});
    return probe.status == 0;
  }

  // Runs the plug-in inside a mount namespace of its own, after `setup` (a shell fragment
  // that sees HOME) has run there.
  RunResult runMounted(const std::string& setup, const Args& args) {
    std::string script = "set -e\n" + setup + "\nset +e\n\"$@\"\n";
    Args argv{"unshare", "-m", "sh", "-c", script, "sh", PosixPlugin()};
    argv.insert(argv.end(), args.begin(), args.end());
    return world.runProgram(argv);
  }

  // The previous settings (unless the run may have replaced them) and certificates are as
  // they were, nothing was left beside them, and the settings file still parses.
  void expectKept(const std::map<std::string, std::string>& after, bool settingsMayChange) {
    for (const auto& [path, content] : after) EXPECT_FALSE(contains(path, ".tmp")) << "left behind: " << path;
    for (const std::string& file : kCertFiles) {
      ASSERT_TRUE(after.count(file)) << file;
      EXPECT_EQ(after.at(file), before.at(file)) << file;
    }
    ASSERT_TRUE(after.count(kSettingsFile));
    if (settingsMayChange)
      EXPECT_FALSE(json::parse(after.at(kSettingsFile), nullptr, false).is_discarded()) << after.at(kSettingsFile);
    else EXPECT_EQ(after.at(kSettingsFile), before.at(kSettingsFile));
  }

  std::map<std::string, std::string> before;
};

// A home mounted read-only: init cannot store its settings and says so; a command that only
// reads still works there.
TEST_F(BadFiles, ReadOnlyHome) {
  if (!privateMountsWork()) GTEST_SKIP() << "no private mounts here; DirectoryPathsThatAreFiles covers the refusal";
  const std::string readOnly = "mount --bind \"$HOME\" \"$HOME\"\nmount -o remount,bind,ro \"$HOME\"";
  RunResult init = runMounted(readOnly, {"init"});
  expectOrderlyEnd(init);
  EXPECT_EQ(init.status, 1) << init.out;
  expectFailedWithMessage(init);
  EXPECT_TRUE(contains(init.out, "Read-only file system")) << init.out;
  expectKept(snapshot(world.home()), false);

  RunResult get = runMounted(readOnly, {"namespace", "get"});
  expectOrderlyEnd(get);
  EXPECT_EQ(get.status, 0) << get.out;
  EXPECT_EQ(snapshot(world.home()), before);
}

// A settings file that is not a JSON object stops init and the commands that read it, and is
// left as it is for the user to look at.
TEST_F(BadFiles, SettingsFileThatIsNotJson) {
  const std::vector<std::string> texts = {"{\"reg_host\": \"r\",", std::string("\x00\xff garbage", 10), "[\"a\"]", ""};
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    for (const Args& args : {Args{"init"}, Args{"info"}, Args{"group", "create", "--name", "g1", "ns/app"}}) {
      SCOPED_TRACE(joined(args) + " with settings text " + std::to_string(i));
      world.writeFile(kSettingsFile, text);
      RunResult r = world.run(args);
      expectOrderlyEnd(r);
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_FALSE(r.out.empty());
      auto after = snapshot(world.home());
      EXPECT_EQ(after.at(kSettingsFile), text);
      after[kSettingsFile] = before.at(kSettingsFile);
      expectKept(after, false);
    }
  }
}

// A directory of the plug-in's own paths that is a regular file: init fails naming the path,
// and the file stays as it was. The settings store's failure is its message alone; the
// certificate store's comes after "FAILED".
TEST_F(BadFiles, DirectoryPathsThatAreFiles) {
  struct Case {
    std::string path;  // made a regular file
    bool certsAway;    // the certificate set lies under `path`
  } cases[] = {
      {".halcyra/plugins/Qel-Containers", false},
      {".halcyra/plugins", false},
      {kCertDir, true},
      {".vyx", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string full = world.home() + "/" + c.path;
    const std::string aside = world.root() + "/aside";
    fs::rename(full, aside);
    world.writeFile(full, "a file, not a directory");
    RunResult r = world.run({"init"});
    expectOrderlyEnd(r);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(contains(r.out, "FAILED\n"), c.certsAway) << r.out;
    EXPECT_TRUE(contains(r.out, world.home() + "/" + c.path)) << r.out;
    EXPECT_TRUE(contains(r.out, "Not a directory")) << r.out;
    EXPECT_EQ(world.readFile(full), "a file, not a directory");
    for (const auto& [path, content] : snapshot(world.home()))
      EXPECT_FALSE(contains(path, ".tmp")) << "left behind: " << path;
    fs::remove(full);
    fs::rename(aside, full);
    expectKept(snapshot(world.home()), c.certsAway);  // init gets past its settings only then
  }
}

// A full disk: with no room at all init cannot store its settings; with room for the
// settings but not for the certificates it cannot store the set. Either way the previous set
// stays whole and nothing is left beside it.
TEST_F(BadFiles, FullDisk) {
  if (!privateMountsWork()) GTEST_SKIP() << "no private mounts here; FileSizeLimit covers a refused write";
  const std::string after = world.root() + "/after";
  struct Case {
    int freePages;  // pages of 4096 bytes left free on the disk
    bool settingsMayChange;
  } cases[] = {{0, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.freePages) + " free pages");
    fs::remove_all(after);
    fs::create_directories(after);
    // HOME becomes a small disk holding a copy of the real home, filled up but for the free
    // pages; after the run its content is copied out for inspection.
    const std::string setup = "keep=\"" + world.root() + "/home-copy\"\nrm -rf \"$keep\"\ncp -a \"$HOME\" \"$keep\"\n" +
                              "mount -t tmpfs -o size=1m tmpfs \"$HOME\"\ncp -a \"$keep/.\" \"$HOME/\"\n" +
                              "dd if=/dev/zero of=\"$HOME/.filler\" bs=4096 2>/dev/null || true\n" + "truncate -s -" +
                              std::to_string(4096 * c.freePages) + " \"$HOME/.filler\"\n" +
                              "trap 'rm -f \"$HOME/.filler\"; cp -a \"$HOME/.\" \"" + after + "/\"' EXIT";
    RunResult r = runMounted(setup, {"init"});
    expectOrderlyEnd(r);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    expectFailedWithMessage(r);
    EXPECT_TRUE(contains(r.out, "No space left on device")) << r.out;
    EXPECT_FALSE(contains(r.out, "Client certificates were retrieved")) << r.out;
    expectKept(snapshot(after), c.settingsMayChange);
    EXPECT_EQ(snapshot(world.home()), before);  // the real home was never touched
  }
}

// A file-size limit smaller than a certificate file: the write is refused (no signal ends the
// process) and init fails with the system's text, keeping the previous set.
TEST_F(BadFiles, FileSizeLimit) {
  const size_t settingsSize = before.at(kSettingsFile).size() + 64;  // room for another registry host
  ASSERT_GT(before.at(kCertDir + "/ca.pem").size(), settingsSize);
  RunResult r = world.runProgram({"prlimit", "--fsize=" + std::to_string(settingsSize), "--", PosixPlugin(), "init"});
  expectOrderlyEnd(r);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  expectFailedWithMessage(r);
  EXPECT_TRUE(contains(r.out, "File too large")) << r.out;
  expectKept(snapshot(world.home()), true);
}

}  // namespace
}  // namespace e2e::faults
