// The Docker pass-through through the real binary: the connection options, the "run"
// rewrite, shared input, Docker's error output on standard output, and the exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "docker_recorder.h"
#include "harness.h"

namespace e2e {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Words = std::vector<std::string>;

// Expected only when Docker exits with status 1; other failing statuses are reported by number
// instead.
constexpr const char* kNotSupported =
    "FAILED\nCommand was not supported. See 'halcyra qc help' for a list of supported commands.\n\n";

// A logged-in world whose service host has a certificate directory (the pass-through only
// tests that it exists).
void prepare(World& w) {
  // May also be called on a world that is already logged in, to add just the certificate
  // directory; the tests for a missing directory do so halfway through.
  w.addCfScript();
  w.loginCf();
  std::filesystem::create_directories(w.home() + "/.vyx/certs/127.0.0.1");
}

// The order matters, because callers compare the recorded arguments position by position. The
// command words come sixth and later.
Words withOptions(const World& w, const Words& command) {
  const std::string dir = ShownPath(CertDir(w.home(), "127.0.0.1"));
  Words all = {"--tlsverify", "--tlscacert=" + dir + "/ca.pem", "--tlscert=" + dir + "/cert.pem",
               "--tlskey=" + dir + "/key.pem", "-H=127.0.0.1:8443"};
  all.insert(all.end(), command.begin(), command.end());
  return all;
}

TEST(DockerPassThroughTest, ArgumentsReachDockerAfterTheConnectionOptions) {
  World w;
  prepare(w);
  // The recorder keeps a reference to the world, so the world is declared first and outlives it.
  // It appends to one file, so the calls of all runs add up in order.
  DockerRecorder docker(w);
  // `-d` is put in right after `run`, except when `-it` follows or nothing does. The match is
  // literal: `-ti` still gets a `-d`, and a `-d` already given is doubled. `a b` and `$HOME` must
  // arrive unsplit and unexpanded, which shows that no shell handles the arguments on the way.
  const std::pair<Words, Words> cases[] = {
      {{"ps", "-a"}, {"ps", "-a"}},
      {{"run", "IMAGE"}, {"run", "-d", "IMAGE"}},
      {{"run", "-d", "IMAGE"}, {"run", "-d", "-d", "IMAGE"}},
      {{"run", "-it", "IMAGE", "sh"}, {"run", "-it", "IMAGE", "sh"}},
      {{"run", "-ti", "IMAGE"}, {"run", "-d", "-ti", "IMAGE"}},
      {{"run"}, {"run"}},
      {{"build", "."}, {"build", "."}},
      {{"inspect", "a b", "$HOME"}, {"inspect", "a b", "$HOME"}},
  };
  for (const auto& [args, command] : cases) {
    RunResult r = w.run(args);
    EXPECT_EQ(r.status, 0) << r.out;
  }
  const auto calls = docker.calls();
  // Equal counts are needed before the loop pairs call i with case i; a lost call would otherwise
  // shift every later pair.
  ASSERT_EQ(calls.size(), std::size(cases));
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_THAT(calls[i], ElementsAreArray(withOptions(w, cases[i].second)));
}

TEST(DockerPassThroughTest, ExitStatusesAndOutputs) {
  struct Case {
    int dockerStatus;
    int status;
    std::string tail;  // after Docker's own two lines
  } cases[] = {
      {0, 0, ""},
      {1, 1, kNotSupported},
      {2, 1, "FAILED\nThe Docker CLI ended with exit status 2.\n"},
      {125, 1, "FAILED\nThe Docker CLI ended with exit status 125.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dockerStatus);
    World w;
    prepare(w);
    DockerRecorder docker(w, {}, c.dockerStatus);
    // The recorder echoes its first argument, which is the connection option `--tlsverify` and not
    // `images`. The typed text checks that Docker shares the plug-in's standard input.
    RunResult r = w.run({"images"}, {}, "typed input\n");
    EXPECT_EQ(r.status, c.status);
    // Docker's error output lands on standard output, in order.
    EXPECT_EQ(r.out, "docker says --tlsverify\ndocker complains --tlsverify\n" + c.tail);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(docker.input(), "typed input\n");
  }
}

// A Docker CLI that a signal ended ran: it is not reported as missing.
TEST(DockerPassThroughTest, DockerEndedBySignalIsToldAsSuch) {
  E2E_SKIP_ON_WINDOWS_BUILD("Windows programs are not ended by POSIX signals");
  World w;
  prepare(w);
  // `$$` is the script's own process id, so it ends itself with SIGTERM, number 15. What it
  // printed before that must still come out first.
  w.addScript("docker", "echo started\nkill -TERM $$\n");
  RunResult r = w.run({"ps"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "started\nFAILED\nThe Docker CLI was ended by signal 15.\n");
}

TEST(DockerPassThroughTest, MissingDockerOrCertificatesRunNothing) {
  World w;
  w.addCfScript();
  w.loginCf();
  DockerRecorder docker(w);
  // Docker is present and the login is valid, so the missing certificate directory is the only
  // reason to refuse.
  RunResult uninitialised = w.run({"ps"});
  EXPECT_EQ(uninitialised.status, 1);
  EXPECT_EQ(uninitialised.out,
            "FAILED\nThe Qel Containers CLI must be initialized. Enter \"halcyra qc init\" to initialize it.\n\n");
  EXPECT_THAT(docker.calls(), IsEmpty());

  prepare(w);
  w.removeScript("docker");
  // PATH is narrowed to the world's script folder so that a Docker CLI installed on the machine is
  // not found instead.
  RunResult absent = w.run({"ps"}, {{"PATH", w.binDir()}});
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.out, "FAILED\nDocker was not found.\n");
}

// cpi pulls the source, tags it as the destination and pushes the destination, each with the
// pass-through's connection options; the first step that fails ends the command and is named.
TEST(CpiTest, PullsTagsAndPushesUntilAStepFails) {
  // The destination is tagged before it is pushed, because Docker pushes an image by a name it
  // already holds locally.
  const Words pull = {"pull", "ubuntu:22.04"}, tag = {"tag", "ubuntu:22.04", "registry.sim.local/ns/ubuntu:v1"},
              push = {"push", "registry.sim.local/ns/ubuntu:v1"};
  const std::string said = "docker says --tlsverify\ndocker complains --tlsverify\n";
  const std::string notCopied = "FAILED\nThe image was not copied: ";
  struct Case {
    const char* failing;  // the command word whose call fails, with `dockerStatus`
    int dockerStatus;
    std::vector<Words> calls;
    std::string tail;  // after Docker's own lines
  } cases[] = {
      {"", 0, {pull, tag, push}, "OK\n"},
      {"pull", 1, {pull}, notCopied + "pulling ubuntu:22.04 failed. The Docker CLI ended with exit status 1.\n"},
      {"tag",
       2,
       {pull, tag},
       notCopied + "tagging ubuntu:22.04 as registry.sim.local/ns/ubuntu:v1 failed. The Docker CLI ended with exit "
                   "status 2.\n"},
      {"push",
       125,
       {pull, tag, push},
       notCopied + "pushing registry.sim.local/ns/ubuntu:v1 failed. The Docker CLI ended with exit status 125.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    World w;
    prepare(w);
    // The command word follows the five connection options.
    std::map<std::string, int> statusByWord;
    // An entry is added only when the row names a word; without one, each call exits with the
    // recorder's default of 0.
    if (*c.failing) statusByWord[c.failing] = c.dockerStatus;
    // Position 6 makes the script choose its status by `${6}`. Position 1 would not do, as it
    // holds `--tlsverify` in every call. In the `tag` row, pull exits with 0 and tag with 2, so
    // push is never reached.
    DockerRecorder docker(w, statusByWord, 0, 6);
    RunResult r = w.run({"cpi", "ubuntu:22.04", "registry.sim.local/ns/ubuntu:v1"});
    // Docker's own status is not passed on: 2 and 125 both become 1, and the number appears only
    // in the message.
    EXPECT_EQ(r.status, c.dockerStatus == 0 ? 0 : 1);
    std::string out;
    // A failing call prints its two lines as well, so the `tag` row expects them twice before the
    // tail.
    for (size_t i = 0; i < c.calls.size(); ++i) out += said;
    EXPECT_EQ(r.out, out + c.tail);
    const auto calls = docker.calls();
    ASSERT_EQ(calls.size(), c.calls.size());
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_THAT(calls[i], ElementsAreArray(withOptions(w, c.calls[i])));
  }
}

TEST(CpiTest, NotExactlyTwoImagesShowsTheUsageAndRunsNothing) {
  World w;
  prepare(w);
  DockerRecorder docker(w);
  const std::string usage =
      "Incorrect Usage.\nThe command options or arguments were specified incorrectly. Review the following usage "
      "information and try entering the command again.\n\nUSAGE:\n   halcyra qc cpi SOURCE_IMAGE "
      "DESTINATION_IMAGE\n\n";
  // No image, one image and three images: too many are refused just like too few.
  for (const Words& args : {Words{"cpi"}, Words{"cpi", "ubuntu"}, Words{"cpi", "a", "b", "c"}}) {
    SCOPED_TRACE(joined(args));
    RunResult r = w.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, usage);
  }
  EXPECT_THAT(docker.calls(), IsEmpty());
}

TEST(CpiTest, MissingDockerOrCertificatesAreTold) {
  World w;
  w.addCfScript();
  w.loginCf();
  DockerRecorder docker(w);
  RunResult uninitialised = w.run({"cpi", "a", "b"});
  EXPECT_EQ(uninitialised.status, 1);
  EXPECT_EQ(uninitialised.out,
            "FAILED\nThe Qel Containers CLI must be initialized. Enter \"halcyra qc init\" to initialize it.\n\n");
  EXPECT_THAT(docker.calls(), IsEmpty());

  prepare(w);
  w.removeScript("docker");
  // The wording differs from the plain pass-through here: the step that could not run is named
  // before the reason.
  RunResult absent = w.run({"cpi", "a", "b"}, {{"PATH", w.binDir()}});
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.out, "FAILED\nThe image was not copied: pulling a failed. Docker was not found.\n");
}

// The real Docker CLI against the simulator's Docker endpoint with the certificates init stored.
TEST(DockerPassThroughTest, RealDockerCliListsContainersOfTheService) {
  E2E_SKIP_ON_WINDOWS_BUILD("the Docker CLI of this machine is no Windows program");
  World w;
  Sim sim(w);
  ASSERT_EQ(sim.init().status, 0);
  // Once init is done, any `docker` script in the world's folder has to go, because it would be
  // found before the machine's own CLI.
  std::filesystem::remove(w.binDir() + "/docker");
  RunResult r = w.run({"ps"});
  EXPECT_EQ(r.status, 0) << r.out;
  // Only the table's heading is checked; Docker prints it even when there are no containers to
  // list.
  EXPECT_THAT(r.out, HasSubstr("CONTAINER ID"));
}

}  // namespace
}  // namespace e2e
