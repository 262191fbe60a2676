// The remembered `cf -v` check: a passed check is not repeated for the same, unchanged `cf`
// within a day; everything else runs it exactly as before, and a failed check is never kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "plugin_texts.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

class CfCheckRecord : public ::testing::Test {
 public:  // the cases of a table reach these through the fixture
  // A `cf` in `dir` (default: the world's bin directory) that adds a line to the run log each
  // time it runs and prints `version`.
  void addCf(const std::string& version, const std::string& dir = "") {
    world.addScriptIn(dir.empty() ? world.binDir() : dir, "cf",
                      "echo run >>'" + log() + "'\necho 'cf version " + version + "+sim.2024-01-01'\n");
  }
  std::string log() const { return world.root() + "/cf-runs"; }
  // How often a `cf` has run so far.
  int runs() const {
    if (!fs::exists(log())) return 0;
    const std::string text = world.readFile(log());
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
  // The record with its time of checking put `hoursAgo` hours back (negative: ahead).
  void backdateRecord(int hoursAgo) {
    std::string text = world.readFile(world.cfRecordPath());
    const size_t at = text.find("\nchecked ");
    ASSERT_NE(at, std::string::npos) << text;
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    text = text.substr(0, at) + "\nchecked " + std::to_string(now - hoursAgo * 3600LL) + "\n";
    world.writeFile(world.cfRecordPath(), text);
  }
  // Run settings that put `dir` on the search path before the world's bin directory.
  Env pathWith(const std::string& dir) const {
    Env env = {{"PATH", dir + ":" + world.binDir() + ":/usr/local/bin:/usr/bin:/bin"}};
    if (WindowsBuild()) env["WINEPATH"] = WindowsPath(dir) + ";" + WindowsPath(world.binDir());
    return env;
  }

  World world;
};

TEST_F(CfCheckRecord, SecondCommandWithTheSameCfDoesNotRunIt) {
  addCf("6.40.0");
  const Env trace = {{"HALCYRA_TRACE", "true"}};
  RunResult first = world.run({"help"}, trace);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(runs(), 1);
  EXPECT_NE(first.err.find("CF version check [run"), std::string::npos) << first.err;
  EXPECT_TRUE(fs::exists(world.cfRecordPath()));

  RunResult second = world.run({"help"}, trace);
  EXPECT_EQ(runs(), 1) << "the passed check was not remembered";
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(second.err.find("CF version check [taken from the record"), std::string::npos) << second.err;
  EXPECT_EQ(second.err.find("CF version check [run"), std::string::npos) << second.err;
}

// A service command goes on with its requests whether the check ran or was remembered.
TEST_F(CfCheckRecord, ServiceCommandWorksOnARunAndARememberedCheck) {
  Sim sim(world);
  ASSERT_EQ(sim.init().status, 0);
  addCf("6.40.0");  // after init's own `cf`: the first listing runs this one
  RunResult miss = world.run({"volume", "list"});
  EXPECT_EQ(runs(), 1);
  RunResult hit = world.run({"volume", "list"});
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(miss.status, 0) << miss.out << miss.err;
  EXPECT_EQ(hit.out, miss.out);
  EXPECT_EQ(hit.err, miss.err);
  EXPECT_EQ(hit.status, 0);
}

// Each change after a remembered check runs `cf -v` again, and the pass is remembered anew.
TEST_F(CfCheckRecord, AnythingButTheSameCfWithinADayRunsTheCheck) {
  struct Case {
    const char* name;
    std::function<Env(CfCheckRecord&)> change;  // the runs' settings from then on
  };
  const Case cases[] = {
      {"cf replaced: new contents and modification time, same size",
       [](CfCheckRecord& t) {
         t.addCf("6.41.0");
         return Env{};
       }},
      {"another cf earlier on PATH",
       [](CfCheckRecord& t) {
         const std::string dir = t.world.root() + "/early";
         fs::create_directories(dir);
         t.addCf("6.40.0", dir);
         return t.pathWith(dir);
       }},
      {"record older than 24 hours",
       [](CfCheckRecord& t) {
         t.backdateRecord(25);
         return Env{};
       }},
      {"record from the future",
       [](CfCheckRecord& t) {
         t.backdateRecord(-2);
         return Env{};
       }},
      {"malformed record",
       [](CfCheckRecord& t) {
         const std::string text = t.world.readFile(t.world.cfRecordPath());
         t.world.writeFile(t.world.cfRecordPath(), text.substr(0, text.size() / 2));
         return Env{};
       }},
      {"record not a file",
       [](CfCheckRecord& t) {
         fs::remove(t.world.cfRecordPath());
         fs::create_directory(t.world.cfRecordPath());
         return Env{};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(fs::path(world.cfRecordPath()).parent_path());
    fs::remove(log());
    addCf("6.40.0");
    const RunResult remembered = world.run({"help"});
    ASSERT_EQ(runs(), 1);
    const Env env = c.change(*this);
    RunResult r = world.run({"help"}, env);
    EXPECT_EQ(runs(), 2) << "the check was not run";
    EXPECT_EQ(r.out, remembered.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    if (fs::is_directory(world.cfRecordPath())) continue;  // nowhere to remember it
    world.run({"help"}, env);
    EXPECT_EQ(runs(), 2) << "the new pass was not remembered";
  }
}

TEST_F(CfCheckRecord, FailedCheckIsNeverRemembered) {
  world.addScript("cf", "echo run >>'" + log() + "'\necho 'cf version 6.11.1'\n");
  for (int run = 1; run <= 2; ++run) {
    RunResult r = world.run({"help"});
    EXPECT_EQ(r.out, kCfTooOld);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(runs(), run);
  }
  EXPECT_FALSE(fs::exists(world.cfRecordPath()));
}

TEST_F(CfCheckRecord, TooOldCfReplacingARememberedOneFailsEveryTime) {
  addCf("6.40.0");
  ASSERT_EQ(world.run({"help"}).status, 0);
  world.addScript("cf", "echo run >>'" + log() + "'\necho 'cf version 6.10.0'\n");
  for (int run = 2; run <= 3; ++run) {
    RunResult r = world.run({"ip", "list"});
    EXPECT_EQ(r.out, kCfTooOld);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(runs(), run);
  }
}

// The record is the user's alone, whatever the file-creation mask and whatever mode its
// directory had.
TEST_F(CfCheckRecord, RecordAndItsDirectoryArePrivate) {
  E2E_SKIP_ON_WINDOWS_BUILD("file modes are POSIX permission bits");
  addCf("6.40.0");
  const std::string dir = fs::path(world.cfRecordPath()).parent_path().string();
  for (const bool dirExisted : {false, true}) {
    SCOPED_TRACE(dirExisted ? "directory there, mode 0755" : "directory made");
    fs::remove_all(dir);
    if (dirExisted) {
      fs::create_directories(dir);
      fs::permissions(dir, fs::perms(0755));
    }
    RunResult r = world.runProgram({"/bin/sh", "-c", "umask 0 && exec \"$0\" help", PosixPlugin()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    struct stat st;
    ASSERT_EQ(::stat(world.cfRecordPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
}

TEST_F(CfCheckRecord, XdgCacheHomeMovesTheRecordOnlyWhenAbsolute) {
  E2E_SKIP_ON_WINDOWS_BUILD("the Windows build keeps its cache in LOCALAPPDATA");
  addCf("6.40.0");
  const std::string xdg = world.root() + "/xdg";
  ASSERT_EQ(world.run({"help"}, {{"XDG_CACHE_HOME", xdg}}).status, 0);
  EXPECT_TRUE(fs::exists(xdg + "/qel-containers/cf-check"));
  EXPECT_FALSE(fs::exists(world.cfRecordPath()));
  ASSERT_EQ(world.run({"help"}, {{"XDG_CACHE_HOME", "relative"}}).status, 0);
  EXPECT_TRUE(fs::exists(world.cfRecordPath()));
  EXPECT_EQ(runs(), 2);
}

// A record that cannot be written costs the next command a run of `cf -v`, nothing more.
TEST_F(CfCheckRecord, RecordThatCannotBeWrittenIsNoFailure) {
  addCf("6.40.0");
  const fs::path blocker = fs::path(world.cfRecordPath()).parent_path().parent_path();
  world.writeFile(blocker.string(), "a file where the cache directory would go\n");
  for (int run = 1; run <= 2; ++run) {
    RunResult r = world.run({"ip", "list"});  // not logged in: stops after the check
    EXPECT_EQ(r.out, "No API endpoint set. Use 'halcyra api' to set an endpoint.\n\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(runs(), run);
  }
  RunResult help = world.run({"help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
}

// What lies in the record's place and is no record: the check runs, nothing waits on it, the
// file a link names keeps its content and mode, and what is written instead is a file of the
// user's alone, taken from the next time.
TEST_F(CfCheckRecord, RecordThatIsNoPlainFileOfTheUserRunsTheCheckAndIsReplaced) {
  E2E_SKIP_ON_WINDOWS_BUILD("FIFOs, links and permission bits are POSIX");
  const std::string record = world.cfRecordPath();
  const std::string dir = fs::path(record).parent_path().string();
  const std::string precious = world.root() + "/precious";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* why;  // in the trace of the run that finds it
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); }, "(no record: not a regular file)"},
      {"a link to another file of the user",
       [&] {
         world.writeFile(precious, "the user's own file\n");
         fs::permissions(precious, fs::perms(0644));
         fs::create_symlink(precious, record);
       },
       "(no record: a link)"},
      {"a record left writable by everyone",
       [&] {
         ASSERT_EQ(world.run({"help"}).status, 0);
         fs::permissions(record, fs::perms(0666));
       },
       "(no record: writable by others)"},
  };
  const Env trace = {{"HALCYRA_TRACE", "true"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::remove(precious);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms(0700));
    addCf("6.40.0");
    c.make();
    const int before = runs();
    RunResult r = world.run({"help"}, trace);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(runs(), before + 1);
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    if (fs::exists(precious)) {
      EXPECT_EQ(world.readFile(precious), "the user's own file\n");
      EXPECT_EQ(fs::status(precious).permissions(), fs::perms(0644));
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(record)));
    EXPECT_EQ(fs::status(record).permissions(), fs::perms(0600));
    world.run({"help"});
    EXPECT_EQ(runs(), before + 1) << "the record written instead is not taken";
  }
}

// Another user's cache directory is never trusted: a record copied into it, naming the user's
// `cf` exactly, does not spare a too-old `cf` the check, and nothing is written there. The `cf`
// here is a script that runs the version a file names, so its identity stays when the version
// behind it changes.
TEST_F(CfCheckRecord, RecordInSomeoneElsesDirectoryIsNeverTaken) {
  E2E_SKIP_ON_WINDOWS_BUILD("owners and permission bits are POSIX");
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
  const std::string version = world.root() + "/cf-version";
  world.writeFile(version, "6.40.0\n");
  world.addScript("cf", "echo run >>'" + log() + "'\necho \"cf version $(cat '" + version + "')\"\n");
  const std::string own = world.root() + "/own-cache";
  ASSERT_EQ(world.run({"help"}, {{"XDG_CACHE_HOME", own}}).status, 0);
  const std::string theirs = world.root() + "/shared/qel-containers";
  fs::create_directories(theirs);
  fs::copy_file(own + "/qel-containers/cf-check", theirs + "/cf-check");
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  fs::permissions(theirs, fs::perms(0755));
  world.writeFile(version, "6.10.0\n");

  RunResult r = world.run({"ip", "list"}, {{"XDG_CACHE_HOME", world.root() + "/shared"}, {"HALCYRA_TRACE", "true"}});
  EXPECT_EQ(r.out, kCfTooOld);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(runs(), 2);
  EXPECT_NE(r.err.find("(no record: directory " + theirs + ": not yours)"), std::string::npos) << r.err;
  EXPECT_EQ(fs::status(theirs).permissions(), fs::perms(0755));
}

// Neither the metadata request nor a command refused for want of a home runs the check or
// writes a record (the host asks for the metadata of every plug-in it lists).
TEST_F(CfCheckRecord, MetadataRequestRunsNoCheckAndWritesNothing) {
  addCf("6.40.0");
  RunResult metadata = world.run({"SendMetadata"});
  EXPECT_EQ(metadata.status, 0);
  EXPECT_FALSE(fs::exists(fs::path(world.cfRecordPath()).parent_path()));
  EXPECT_EQ(runs(), 0);
}

TEST_F(CfCheckRecord, CommandWithoutAHomeWritesNoRecord) {
  E2E_SKIP_ON_WINDOWS_BUILD("wine gives every Windows process the profile variables of its prefix");
  addCf("6.40.0");
  const std::string xdg = world.root() + "/xdg";
  RunResult r = world.run({"help"}, {{"HOME", World::unsetEnv}, {"XDG_CACHE_HOME", xdg}});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(xdg));
  EXPECT_EQ(runs(), 0);
}

}  // namespace
}  // namespace e2e
