// The registry workflow against the simulator through the machine's own Docker CLI: init logs
// the Docker CLI in to the registry (its "daemon" is the simulator, as in qc-sim-shell), an
// image is built, tagged and pushed to the space's namespace, pulled back and run as a group;
// what the registry refuses; exec and attach, which show the simulator's stand-in for a
// process's output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kNamespace = "team1";
const std::string kRegHost = "registry.sim.local";

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    E2E_SKIP_ON_WINDOWS_BUILD("the Docker CLI of this machine is no Windows program");
    if (InstalledDockerCli().empty()) GTEST_SKIP() << "no Docker CLI in /usr/local/bin or /usr/bin";
    sim = std::make_unique<Sim>(world, Args{"--namespace", kNamespace});
    world.addCfScript();
    world.loginCf();
  }

  // The Docker CLI's daemon is the simulator, with the certificates init stores.
  std::map<std::string, std::string> dockerEnv() const {
    return {{"DOCKER_HOST", "tcp://127.0.0.1:8443"},
            {"DOCKER_CERT_PATH", world.home() + "/.vyx/certs/127.0.0.1"},
            {"DOCKER_TLS_VERIFY", "1"}};
  }

  RunResult init() { return world.run({"init"}, dockerEnv()); }

  // A plug-in run that must succeed; its standard output (Docker's output, both streams).
  std::string ok(const Args& args) {
    RunResult r = world.run(args);
    EXPECT_EQ(r.status, 0) << joined(args) << "\n" << r.out << r.err;
    return r.out;
  }

  // A build context holding `dockerfile`; its path.
  std::string context(const std::string& dockerfile) {
    std::string dir = world.root() + "/ctx";
    world.writeFile(dir + "/Dockerfile", dockerfile);
    return dir;
  }

  World world;
  std::unique_ptr<Sim> sim;
};

// Init takes its success path against the simulator: the Docker CLI's daemon answers, the
// registry login is accepted and stored by the Docker CLI, the namespace given from the start
// is shown; info works right after init.
TEST_F(RegistryTest, InitLogsInToTheRegistryAndInfoShowsTheNamespace) {
  RunResult r = init();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Authenticating with registry at host name " + kRegHost +
                               "\nOK\nYour container was authenticated with the Qel Containers registry.\n"));
  EXPECT_THAT(r.out, HasSubstr("Your private Halcyra repository is URL: " + kRegHost + "/" + kNamespace + "\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("not reachable")));
  EXPECT_THAT(world.readFile(".docker/config.json"), HasSubstr("\"" + kRegHost + "\""));

  RunResult info = world.run({"info"});
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_THAT(info.out, HasSubstr("namespace                : " + kNamespace + "\n"));
}

// The registry takes the user "bearer" and ACCESS_TOKEN|ORGANIZATION with an accepted token,
// and only for its own host.
TEST_F(RegistryTest, TheRegistryLoginRefusesWrongCredentialsAndOtherHosts) {
  ASSERT_EQ(init().status, 0);
  struct Case {
    std::string user, password, server, message;
  } cases[] = {
      {"bearer", "test-token|org-guid", kRegHost, "Login Succeeded"},
      {"someone", "test-token|org-guid", kRegHost, "unauthorized: incorrect username or password"},
      {"bearer", "test-token", kRegHost, "unauthorized: incorrect username or password"},
      {"bearer", "|org-guid", kRegHost, "unauthorized: incorrect username or password"},
      {"bearer", "test-token|org-guid", "registry.example.com", "lookup registry.example.com: no such host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + " " + c.password + " " + c.server);
    RunResult r =
        world.runProgram({"docker", "login", "-u", c.user, "--password-stdin", c.server}, dockerEnv(), c.password);
    EXPECT_EQ(r.status, c.message == "Login Succeeded" ? 0 : 1) << r.out << r.err;
    EXPECT_THAT(r.out + r.err, HasSubstr(c.message));
  }
}

// From a build to a group: build, push to the namespace, listed, removed, pulled back (the same
// image: its command) and run as a scaling group.
TEST_F(RegistryTest, ABuiltImagePushedToTheNamespaceComesBackAndRunsAsAGroup) {
  ASSERT_EQ(init().status, 0);
  const std::string app = kRegHost + "/" + kNamespace + "/app";
  ok({"build", "-t", "app", context("FROM alpine\nCMD [\"echo\", \"from app\"]\n")});
  EXPECT_EQ(ok({"tag", "app", app + ":1"}), "");

  std::string pushed = ok({"push", app + ":1"});
  EXPECT_THAT(pushed, HasSubstr("The push refers to repository [" + app + "]\n"));
  EXPECT_THAT(pushed, HasSubstr("1: digest: sha256:"));
  EXPECT_THAT(ok({"images", "--format", "{{.Repository}}:{{.Tag}}"}), HasSubstr(app + ":1\n"));

  ok({"rmi", app + ":1"});
  EXPECT_THAT(ok({"images", "--format", "{{.Repository}}:{{.Tag}}"}), Not(HasSubstr(app)));
  EXPECT_THAT(ok({"pull", app + ":1"}), HasSubstr("Downloaded newer image for " + app + ":1"));
  EXPECT_EQ(ok({"inspect", "--format", "{{.Config.Cmd}}", app + ":1"}), "[echo from app]\n");

  RunResult group = world.run({"group", "create", "--name", "web", "--desired", "1", app + ":1"});
  EXPECT_EQ(group.status, 0) << group.out;
  EXPECT_THAT(ok({"group", "inspect", "web"}), HasSubstr(app + ":1"));
  EXPECT_THAT(ok({"ps", "--format", "{{.Names}} {{.Image}}"}), HasSubstr("web-1 " + app + ":1\n"));
}

// What the registry refuses ends the push with Docker's error and status 1, and keeps nothing.
TEST_F(RegistryTest, PushesOutsideTheNamespaceAreDenied) {
  ASSERT_EQ(init().status, 0);
  ok({"pull", "alpine"});
  struct Case {
    std::string destination, message;
  } cases[] = {
      {kRegHost + "/other/app:1", "denied: requested access to the resource is denied"},
      {kRegHost + "/app:1", "denied: requested access to the resource is denied"},
      {"someone/app:1", "denied: requested access to the resource is denied"},
      {"registry.example.com/" + kNamespace + "/app:1", "denied: requested access to the resource is denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    ok({"tag", "alpine", c.destination});
    RunResult r = world.run({"push", c.destination});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr(c.message));
    ok({"rmi", c.destination});
    RunResult back = world.run({"pull", c.destination});
    EXPECT_EQ(back.status, 1) << back.out;
  }
  RunResult untagged = world.run({"push", kRegHost + "/" + kNamespace + "/none:1"});
  EXPECT_EQ(untagged.status, 1);
  EXPECT_THAT(untagged.out,
              HasSubstr("An image does not exist locally with the tag: " + kRegHost + "/" + kNamespace + "/none"));
  RunResult noSource = world.run({"tag", "nosuch", kRegHost + "/" + kNamespace + "/x"});
  EXPECT_EQ(noSource.status, 1);
  EXPECT_THAT(noSource.out, HasSubstr("No such image: nosuch:latest"));
}

// A group or container of an image the registry does not hold (a built image not pushed, a
// name nobody pushed) fails with a message naming the image, and nothing is made.
TEST_F(RegistryTest, ImagesTheRegistryLacksMakeNoGroupAndNoContainer) {
  ASSERT_EQ(init().status, 0);
  ok({"build", "-t", "local:1", context("FROM alpine\n")});
  const std::string never = kRegHost + "/" + kNamespace + "/never:1";
  struct Case {
    Args command;
    std::string image;
  } cases[] = {
      {{"group", "create", "--name", "g1", never}, never},
      {{"group", "create", "--name", "g2", "local:1"}, "local:1"},
      {{"run", "--name", "c1", "local:1"}, "local:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.command));
    RunResult r = world.run(c.command);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr("The image '" + c.image + "' is not in the registry " + kRegHost +
                                 ": push it to the namespace (" + kRegHost + "/" + kNamespace + "/NAME)"));
  }
  EXPECT_EQ(ok({"ps", "-a", "--format", "{{.Names}}"}), "");
  EXPECT_THAT(ok({"group", "list"}), Not(HasSubstr("g1")));
}

// exec, an attached run and an interactive run on a terminal end with status 0 and show the
// simulator's line in place of the process's output.
TEST_F(RegistryTest, ExecAndAttachShowWhatWouldHaveRunAndEndWithStatusZero) {
  ASSERT_EQ(init().status, 0);
  ok({"run", "--name", "box", "alpine"});
  EXPECT_EQ(ok({"exec", "box", "echo", "hello"}), "qc-sim runs no processes: in box this would have run: echo hello\n");

  RunResult attached = world.runProgram({"docker", "run", "--name", "att", "alpine", "echo", "hi"}, dockerEnv());
  EXPECT_EQ(attached.status, 0) << attached.out << attached.err;
  EXPECT_EQ(attached.out, "qc-sim runs no processes: att would have run: echo hi\n");

  // On a terminal: `script` gives the plug-in (and so the Docker CLI) one.
  const std::string plugin = PosixPlugin();
  struct Case {
    std::string command, line;
  } terminal[] = {
      {plugin + " run -it --name tty alpine sh", "qc-sim runs no processes: tty would have run: sh\r\n"},
      {plugin + " exec -it box ls /", "qc-sim runs no processes: in box this would have run: ls /\r\n"},
  };
  for (const Case& c : terminal) {
    SCOPED_TRACE(c.command);
    RunResult r = world.runProgram({"script", "-qec", c.command, "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.line));
  }
}

// cpi copies a public image into the namespace: pulled back after removal, it is the same image.
TEST_F(RegistryTest, CpiCopiesAPublicImageIntoTheNamespace) {
  ASSERT_EQ(init().status, 0);
  const std::string copy = kRegHost + "/" + kNamespace + "/nginx-copy:1";
  RunResult r = world.run({"cpi", "nginx", copy});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("1: digest: sha256:"));
  const std::string id = ok({"inspect", "--format", "{{.Id}}", "nginx"});
  ok({"rmi", copy});
  EXPECT_THAT(ok({"pull", copy}), HasSubstr("Downloaded newer image for " + copy));
  EXPECT_EQ(ok({"inspect", "--format", "{{.Id}}", copy}), id);
}

}  // namespace
}  // namespace e2e
