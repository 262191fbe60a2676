// The dispatcher as the user meets it: guards, help and update without a login, argument
// counts and usages, the verbose switch, the service address and the handler each command
// reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "build_settings.h"
#include "harness.h"
#include "plugin_texts.h"

namespace e2e {
namespace {

// Splits at newlines; a closing newline adds no empty entry. So "a\n" gives one line, "a\n\n"
// gives two and empty text gives none, which is why a size of 1 below means exactly one line of
// output.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A logged-in user whose Cloud Foundry CLI passes the version check.
class Dispatch : public testing::Test {
 protected:
  // Tests that need another endpoint or token call `loginCf` again on this same world; tests that
  // need no login at all build a World of their own.
  void SetUp() override {
    world.addCfScript();
    world.loginCf();
  }

  // A `docker` that records its arguments and the trace variable it was given.
  void addDockerProbe() {
    // Both files are opened with `>`, so they hold the last call only, one argument per line.
    // `${HALCYRA_TRACE-<unset>}` has no colon, so it prints `<unset>` only for a variable that is
    // missing; one that is set but empty would give an empty file.
    world.addScript("docker",
                    "printf '%s\\n' \"$@\" > \"$HOME/docker-args\"\n"
                    "printf '%s' \"${HALCYRA_TRACE-<unset>}\" > \"$HOME/docker-trace\"\n");
  }
  // Runs the plug-in after removing the previous run's record, so a stale one cannot pass.
  RunResult runRecorded(const Args& args) {
    // Removing a file that does not exist is no error, so the first run needs no special case. The
    // trace file may stay, because the probe rewrites it right after the argument file.
    std::filesystem::remove(world.home() + "/docker-args");
    return world.run(args);
  }
  // The directory is named after the service host, not the API endpoint, so a test that changes
  // the endpoint has to make one for the new host. Calling this again for the same host does no
  // harm.
  void makeCertDir(const std::string& host) {
    std::filesystem::create_directories(world.home() + "/.vyx/certs/" + host);
  }

  World world;
};

TEST_F(Dispatch, GuardsStopCommandsWithoutEndpointOrLogin) {
  // With a login, a bare `group` would show its usage, and `ps` would go on to Docker. Getting the
  // guard's message for them instead shows that the guards run before arguments are counted or
  // words are passed on.
  const Args commands[] = {{"ip", "list"}, {"ps"}, {"group"}, {"init"}, {"info"}};
  World noEndpoint;
  noEndpoint.addCfScript();
  World loggedOut;
  loggedOut.addCfScript();
  // This world does have an endpoint, so its runs pass the first guard and meet the second.
  loggedOut.loginCf("https://127.0.0.1", "");
  for (const Args& args : commands) {
    SCOPED_TRACE(joined(args));
    RunResult r = noEndpoint.run(args);
    EXPECT_EQ(r.out, "No API endpoint set. Use 'halcyra api' to set an endpoint.\n\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);

    r = loggedOut.run(args);
    EXPECT_EQ(r.out, "Not logged in. Use 'halcyra login' to log in.\n\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Dispatch, HelpAndUpdateNeedNoLogin) {
  World loggedOut;
  loggedOut.addCfScript();
  // A version file naming the running build.
  loggedOut.addScript("curl", "echo " + std::to_string(qc::settings::kVersionBuild) + "\n");
  // The script answers in place of the real `curl`, so the result does not depend on the network.
  // Equal build numbers count as up to date.
  RunResult r = loggedOut.run({"update"});
  EXPECT_EQ(r.out, "You are using the latest version of the plug-in.\n");
  EXPECT_EQ(r.status, 0);

  r = loggedOut.run({"help"});
  // Searching backwards from position 0 can only match at the very start, so this is a "starts
  // with" check. The command list that follows is left open.
  EXPECT_EQ(r.out.rfind("\nUSAGE:\n    halcyra qc COMMAND [COMMAND OPTIONS] [ARGUMENTS...]\n", 0), 0u) << r.out;
  EXPECT_EQ(r.status, 0);

  r = loggedOut.run({"help", "group"});
  EXPECT_EQ(r.out,
            "NAME:\n   group - Manage scaling groups\n\nUSAGE:\n   halcyra qc group "
            "list|create|update|rm|inspect|instances [COMMAND OPTIONS] [ARGUMENTS...]\n\n");
  EXPECT_EQ(r.status, 0);

  // The verbose switch is taken out before the command word is looked at.
  r = loggedOut.run({"update", "--verbose"});
  EXPECT_EQ(r.out, "You are using the latest version of the plug-in.\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Dispatch, VersionCheckComesFirstEvenForHelp) {
  World bare;  // no `cf` anywhere on PATH
  // The machine may have a `cf` of its own, so PATH is narrowed to this world's script folder,
  // where nothing was added.
  RunResult r = bare.run({"help"}, {{"PATH", bare.binDir()}});
  EXPECT_EQ(r.out, "FAILED\nexec: \"cf\": executable file not found in " + SearchPathName() + "\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Dispatch, MissingCommandWordOrBrokenTokenFailsWithOneLine) {
  // The fixture is logged in and has passed the version check, so the missing command word is the
  // only thing left to refuse.
  RunResult r = world.run({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
  EXPECT_NE(r.out.find("halcyra qc help"), std::string::npos) << r.out;

  // Only the token changes here. The probe and the certificate directory are put in place so that
  // nothing else can stop `ps`; the missing `docker-args` file then proves that Docker was never
  // started.
  world.loginCf("https://127.0.0.1", "abc");
  addDockerProbe();
  makeCertDir("127.0.0.1");
  r = world.run({"ps"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
  EXPECT_FALSE(world.fileExists("docker-args"));
}

TEST_F(Dispatch, WrongCountsAndSubcommandsShowTheirUsage) {
  // These five usages serve two situations each: a command without a subcommand and one whose
  // subcommand is unknown. A known subcommand with the wrong count shows its own, narrower usage.
  const std::string group = "halcyra qc group list|create|update|rm|inspect|instances [COMMAND OPTIONS] [ARGUMENTS...]";
  const std::string volume = "halcyra qc volume list|create|rm|inspect VOLUME_NAME";
  const std::string ip = "halcyra qc ip list|bind|unbind|request|release [IP_ADDRESS] [CONTAINER_INSTANCE_ID]";
  const std::string ns = "halcyra qc namespace set|get [NAMESPACE]";
  const std::string route = "halcyra qc route map|unmap [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME";
  struct Case {
    Args args;
    std::string usage;
  };
  // Subcommands are matched with case, so `List` is as unknown as `bogus`. An option that the
  // subcommand does not know still counts as an argument: `group rm -f a` has two words after `rm`
  // where one is allowed. In `group -v rm` the switch is dropped first, which leaves `rm` with no
  // name.
  const Case cases[] = {
      {{"group"}, group},
      {{"group", "bogus"}, group},
      {{"group", "List"}, group},
      {{"group", "rm"}, "halcyra qc group rm GROUP_NAME"},
      {{"group", "rm", "a", "b"}, "halcyra qc group rm GROUP_NAME"},
      {{"group", "rm", "-f", "a"}, "halcyra qc group rm GROUP_NAME"},
      {{"group", "-v", "rm"}, "halcyra qc group rm GROUP_NAME"},  // the switch does not count
      {{"group", "create", "img"},
       "halcyra qc group create [--name,-n GROUP_NAME] [--memory,-m MEMORY_SIZE] [--env,-e ENVIRONMENT_VARIABLE] "
       "[--publish,-p PORT] [--volume,-v VOLUME_NAME] [--min MIN_INSTANCE_COUNT] [--max MAX_INSTANCE_COUNT] "
       "[--desired DESIRED_INSTANCE_COUNT] [--auto] IMAGE_NAME [COMMAND [COMMAND ...]]"},
      {{"group", "inspect"}, "halcyra qc group inspect GROUP_NAME"},
      {{"group", "inspect", "g", "extra"}, "halcyra qc group inspect GROUP_NAME"},
      {{"group", "update", "g"},
       "halcyra qc group update [--min MIN_INSTANCE_COUNT] [--max MAX_INSTANCE_COUNT] [--desired "
       "DESIRED_INSTANCE_COUNT] [--auto true|false] GROUP_NAME"},
      {{"group", "instances"}, "halcyra qc group instances GROUP_NAME"},
      {{"volume"}, volume},
      {{"volume", "bogus"}, volume},
      {{"volume", "rm"}, "halcyra qc volume rm VOLUME_NAME"},
      {{"volume", "create", "a", "b"}, "halcyra qc volume create VOLUME_NAME"},
      {{"volume", "inspect"}, "halcyra qc volume inspect VOLUME_NAME"},
      {{"ip"}, ip},
      {{"ip", "bogus"}, ip},
      {{"ip", "release"}, "halcyra qc ip release IP_ADDRESS"},
      {{"ip", "bind", "1.2.3.4"}, "halcyra qc ip bind IP_ADDRESS CONTAINER_INSTANCE_ID"},
      {{"ip", "unbind", "1.2.3.4", "c1", "x"}, "halcyra qc ip unbind IP_ADDRESS CONTAINER_INSTANCE_ID"},
      {{"namespace"}, ns},
      {{"namespace", "bogus"}, ns},
      {{"namespace", "set"}, "halcyra qc namespace set NAMESPACE"},
      {{"namespace", "set", "a", "b"}, "halcyra qc namespace set NAMESPACE"},
      {{"route"}, route},
      {{"route", "bogus"}, route},
      {{"route", "map"}, "halcyra qc route map [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME"},
      {{"route", "unmap"}, "halcyra qc route unmap [--hostname,-n HOST_NAME] [--domain,-d DOMAIN] GROUP_NAME"},
      {{"build"}, "halcyra qc build [--tag|-t TAG_NAME] [--no-cache] [--pull] [--quiet] DOCKER_FILE_PATH"},
      {{"logs"}, "halcyra qc logs [--stderr] CONTAINER_INSTANCE_ID"},
      {{"help", "a", "b"}, "halcyra qc help COMMAND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    RunResult r = world.run(c.args);
    // The whole output is compared, so a refused command line may print nothing besides its usage.
    EXPECT_EQ(r.out, UsageBlock(c.usage));
    // The verbose switch traces the run, the version check included, on standard error.
    const bool verbose = std::find(c.args.begin(), c.args.end(), "-v") != c.args.end();
    // The version check runs before the arguments are counted, so even a refused command line
    // leaves its trace. Without the switch, standard error has to stay empty.
    if (verbose) EXPECT_NE(r.err.find("CF version check ["), std::string::npos) << r.err;
    else EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Dispatch, OtherWordsGoToDockerWithTheVerboseSwitchOnlyInSecondPlace) {
  addDockerProbe();
  makeCertDir("127.0.0.1");
  struct Case {
    Args args;
    Args docker;  // what follows the five connection options
    std::string trace;
  };
  // The switch is recognised only as the second word and is taken out once: `ps -v -v` reaches
  // Docker as `ps -v`. Anywhere else `-v` is passed on untouched, since it may be an option of
  // Docker's own. When the switch is taken, Docker gets HALCYRA_TRACE=true in its environment.
  // `build .` is listed because `build` alone stops at its usage.
  const Case cases[] = {
      {{"ps", "-a"}, {"ps", "-a"}, "<unset>"},     {{"ps", "-v", "-a"}, {"ps", "-a"}, "true"},
      {{"ps", "--verbose"}, {"ps"}, "true"},       {{"ps", "-a", "-v"}, {"ps", "-a", "-v"}, "<unset>"},
      {{"-v", "ps"}, {"-v", "ps"}, "<unset>"},     {{"ps", "-v", "-v"}, {"ps", "-v"}, "true"},
      {{"build", "."}, {"build", "."}, "<unset>"}, {{"images"}, {"images"}, "<unset>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    RunResult r = runRecorded(c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> got = lines(world.readFile("docker-args"));
    // This has to be an ASSERT: with fewer than five lines, `got.begin() + 5` on the next line
    // would point past the end.
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(Args(got.begin() + 5, got.end()), c.docker);
    EXPECT_EQ(world.readFile("docker-trace"), c.trace);
  }
}

TEST_F(Dispatch, ServiceHostFollowsTheApiEndpoint) {
  addDockerProbe();
  struct Case {
    std::string endpoint, host;
  };
  // Only a host that begins with the label `api.` gets the `containers-` prefix, whether the
  // scheme is http or https. `myapi.example.test` contains `api.` too, but not at its start, so it
  // stays as it is, as does an address made of numbers.
  const Case cases[] = {
      {"https://api.example.test", "containers-api.example.test"},
      {"http://api.example.test", "containers-api.example.test"},
      {"https://api.eu-gb.example.test", "containers-api.eu-gb.example.test"},
      {"http://apihost.example.test", "apihost.example.test"},  // https, but no "api." label to replace
      {"https://myapi.example.test", "myapi.example.test"},
      {"https://127.0.0.1", "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    // Each case replaces the login of the one before. The certificate directory must exist for the
    // derived host, or `ps` would be refused before Docker starts.
    world.loginCf(c.endpoint);
    makeCertDir(c.host);
    RunResult r = runRecorded({"ps"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string args = world.readFile("docker-args");
    // The newlines on both sides tie the match to one whole argument, so a longer host that merely
    // contains the expected one would not pass. The leading newline is there because `-H` is not
    // the first argument.
    EXPECT_NE(args.find("\n-H=" + c.host + ":8443\n"), std::string::npos) << args;
    EXPECT_NE(args.find("--tlscacert=" + ShownPath(CertDir(world.home(), c.host)) + "/ca.pem\n"), std::string::npos)
        << args;
  }
}

TEST_F(Dispatch, InfoShowsCorrectedApiAndServiceAddresses) {
  world.loginCf("http://api.example.test");
  world.writeFile(kSettingsFile, "{\"reg_host\": \"registry.example.test\"}");
  RunResult r = world.run({"info"});
  EXPECT_NE(r.out.find("https://api.example.test"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("https://containers-api.example.test"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("http://api."), std::string::npos) << r.out;
}

// Accepted command lines reach the handler that sends their request; the traced address tells
// which one it was.
TEST_F(Dispatch, AcceptedCommandsReachTheirHandler) {
  Sim sim(world);
  // The commands below rely on what init stored, so the test stops here if init fails.
  ASSERT_EQ(sim.init().status, 0);
  world.addDockerScript();
  struct Case {
    Args args;
    std::string path;
  };
  // A command need not succeed: the status is only printed, and g1 or v1 may not exist at the
  // time. Rows with the same address, such as `group rm g1` and `group inspect g1`, are not told
  // apart by method. The word `extra` shows which subcommands ignore surplus arguments; `group
  // inspect` does not, as the usage test shows.
  const Case cases[] = {
      {{"group", "list", "extra"}, "/containers/groups"},
      {{"group", "-v", "list"}, "/containers/groups"},
      {{"group", "rm", "g1"}, "/containers/groups/g1"},
      {{"group", "inspect", "g1"}, "/containers/groups/g1"},
      {{"group", "instances", "g1", "extra"}, "/containers/json?group=g1"},
      {{"group", "create", "--name", "g1", "img"}, "/containers/groups"},
      {{"group", "update", "--min", "2", "g1"}, "/containers/groups/g1"},
      {{"volume", "list"}, "/volumes/json"},
      {{"volume", "rm", "v1"}, "/volumes/v1"},
      {{"volume", "create", "v1"}, "/volumes/create?name=v1"},
      {{"volume", "inspect", "v1"}, "/volumes/v1/json"},
      {{"ip", "list", "extra"}, "/containers/floating-ips?all=true"},
      {{"ip", "request"}, "/containers/floating-ips/request"},
      {{"ip", "release", "1.2.3.4"}, "/containers/floating-ips/1.2.3.4/release"},
      {{"ip", "bind", "1.2.3.4", "c1"}, "/containers/c1/floating-ips/1.2.3.4/bind"},
      {{"ip", "unbind", "1.2.3.4", "c1"}, "/containers/c1/floating-ips/1.2.3.4/unbind"},
      {{"namespace", "get", "extra"}, "/registry/namespaces"},
      {{"namespace", "set", "ns1"}, "/registry/namespaces/ns1"},
      {{"route", "map", "-n", "www", "-d", "example.test", "g1"}, "/containers/groups/g1/maproute"},
      {{"logs", "c1"}, "/containers/c1/logs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    // The trace is switched on through the environment, so the command line under test stays
    // exactly as written in its row.
    RunResult r = world.run(c.args, {{"HALCYRA_TRACE", "true"}});
    EXPECT_EQ(r.out.find("Incorrect Usage."), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("[https://127.0.0.1:8443/v3" + c.path + "]"), std::string::npos)
        << "status " << r.status << "\n"
        << r.out << r.err;
  }
}

// The verbose switch traces the run itself on standard error, as HALCYRA_TRACE=true does:
// standard output stays the same and the token stays hidden. A trace already going to a file
// keeps going there.
TEST_F(Dispatch, VerboseSwitchTracesTheRunOnStandardError) {
  Sim sim(world);
  ASSERT_EQ(sim.init().status, 0);
  // This run is the baseline for standard output. Nothing changes the groups between the runs, so
  // the listings can be compared as they are.
  const RunResult plain = world.run({"group", "list"});
  EXPECT_EQ(plain.err, "");
  for (const char* flag : {"-v", "--verbose"}) {
    SCOPED_TRACE(flag);
    const RunResult verbose = world.run({"group", flag, "list"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.out, plain.out);
    EXPECT_NE(verbose.err.find("[https://127.0.0.1:8443/v3/containers/groups]"), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find("X-Auth-Token:[[PRIVATE DATA HIDDEN]]"), std::string::npos) << verbose.err;
    // The mask alone would not prove enough, as the value could still appear elsewhere in the
    // trace.
    EXPECT_EQ(verbose.err.find("test-token"), std::string::npos) << verbose.err;
  }

  const std::string file = world.root() + "/trace.log";
  // Here the variable holds a path, and the switch must not replace it: the trace lands in the
  // file and standard error stays empty.
  const RunResult toFile = world.run({"group", "-v", "list"}, {{"HALCYRA_TRACE", file}});
  EXPECT_EQ(toFile.err, "");
  EXPECT_NE(world.readFile(file).find("[https://127.0.0.1:8443/v3/containers/groups]"), std::string::npos);
}

// Without a home directory every command is refused before anything is read or written: the
// working folder, where the files would otherwise go, stays as it was, and nothing is asked of
// the service.
TEST_F(Dispatch, WithoutAHomeEveryCommandIsRefused) {
  E2E_SKIP_ON_WINDOWS_BUILD("wine gives every Windows process the profile variables of its prefix");
  Sim sim(world);
  const std::string work = world.root() + "/work";
  std::filesystem::create_directories(work + "/.cf");
  // With a copy of the login in the working folder, a plug-in that fell back to that folder would
  // find a valid configuration and carry on. The refusal can then only come from the missing home.
  std::filesystem::copy_file(world.cfConfigPath(), work + "/.cf/config.json");
  auto listing = [&] {
    std::vector<std::string> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(work)) paths.push_back(e.path().string());
    return paths;
  };
  const std::vector<std::string> before = listing();
  // Init has already sent requests; clearing the record lets the last check expect an empty one.
  sim.admin("DELETE", "/admin/requests");
  for (const Args& args : {Args{"init"}, Args{"volume", "list"}, Args{"ps"}, Args{"help"}}) {
    SCOPED_TRACE(joined(args));
    // The shell takes the first word after the script as `$0`, here the folder, and the rest as
    // `"$@"`, the plug-in with its arguments. `&&` keeps the plug-in from running if `cd` fails,
    // and `exec` makes the exit status the plug-in's own.
    Args argv{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, PosixPlugin()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = world.runProgram(argv, {{"HOME", World::unsetEnv}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "FAILED\nNo home directory is known: HOME is not set. Set HOME to your home directory and try "
              "again.\n");
    EXPECT_EQ(listing(), before);
  }
  // One check after the loop covers all four commands, since the record gathers the requests of
  // every run.
  EXPECT_TRUE(nlohmann::json::parse(sim.admin("GET", "/admin/requests")).empty());
}

}  // namespace
}  // namespace e2e
