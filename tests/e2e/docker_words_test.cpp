// The Docker words of the plug-in's help through the machine's own Docker CLI against the
// simulator's Docker endpoint: run (with the image pulled from the simulator's registry),
// ps, inspect, stop, start, restart, pause, unpause, rm, images, rmi, search and build.
// Only Docker's own output and exit status are asserted for a failed Docker run: how the
// plug-in words a failed run is the business of the pass-through tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "service_fixture.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The lines of `text` in sorted order: the Docker CLI lists an image's tags in no fixed order.
std::string sortedLines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

class DockerWordsTest : public InitialisedWorld {
 protected:
  explicit DockerWordsTest(Args simArgs = {}) : InitialisedWorld(std::move(simArgs)) {}

  void SetUp() override {
    E2E_SKIP_ON_WINDOWS_BUILD("the Docker CLI of this machine is no Windows program");
    if (InstalledDockerCli().empty()) GTEST_SKIP() << "no Docker CLI in /usr/local/bin or /usr/bin";
    InitialisedWorld::SetUp();
    world.removeScript("docker");  // init's accepting stand-in: the real CLI from here on
  }

  // A plug-in run that must succeed; its standard output (Docker's output, both streams).
  std::string ok(const Args& args) {
    RunResult r = world.run(args);
    EXPECT_EQ(r.status, 0) << joined(args) << "\n" << r.out << r.err;
    return r.out;
  }

  // Docker's list of the space's containers, one "name|image|status|ports" line each.
  std::string containers(bool all = true) {
    Args args = {"ps", "--format", "{{.Names}}|{{.Image}}|{{.Status}}|{{.Ports}}"};
    if (all) args.insert(args.begin() + 1, "-a");
    return ok(args);
  }

  // A build context holding `dockerfile` and one more file; its path.
  std::string context(const std::string& dockerfile) {
    std::string dir = world.root() + "/ctx" + std::to_string(contexts_++);
    world.writeFile(dir + "/Dockerfile", dockerfile);
    world.writeFile(dir + "/app.txt", "payload\n");
    return dir;
  }

 private:
  int contexts_ = 0;
};

TEST_F(DockerWordsTest, RunPullsTheImageNamedEitherWayAndKeepsNamePortsAndEnvironment) {
  ok({"run", "--name", "web1", "-p", "8080:80", "-e", "GREETING=hello world", "ubuntu"});
  ok({"run", "--name", "web2", regHost + "/ubuntu", "sleep", "60"});

  EXPECT_EQ(containers(),
            "web1|ubuntu|Up|0.0.0.0:8080->80/tcp\n"
            "web2|" +
                regHost + "/ubuntu|Up|\n");
  EXPECT_EQ(ok({"inspect", "--format", "{{.Config.Cmd}} {{index .Config.Env 1}}", "web1"}),
            "[/bin/bash] GREETING=hello world\n");
  EXPECT_EQ(ok({"inspect", "--format", "{{.Config.Cmd}}", "web2"}), "[sleep 60]\n");
  // One image under both names: the registry's ubuntu, pulled once for each name.
  std::string images = ok({"images", "--format", "{{.Repository}}:{{.Tag}} {{.ID}}"});
  std::string id = ok({"inspect", "--format", "{{.Id}}", "ubuntu"}).substr(7, 12);
  EXPECT_EQ(sortedLines(images), regHost + "/ubuntu:latest " + id + "\nubuntu:latest " + id + "\n");

  // A second run of a pulled image pulls nothing; a taken name is refused.
  RunResult again = world.run({"run", "--name", "web3", "ubuntu"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_THAT(again.out, Not(HasSubstr("Pulling")));
  RunResult taken = world.run({"run", "--name", "web1", "ubuntu"});
  EXPECT_NE(taken.status, 0);
  EXPECT_THAT(taken.out, HasSubstr("The container name \"/web1\" is already in use"));
}

TEST_F(DockerWordsTest, ContainerLifeFromRunToForcedRemoval) {
  std::string id = ok({"run", "--name", "life", "ubuntu"});
  ASSERT_THAT(id, HasSubstr("\n"));
  id = id.substr(id.rfind('\n', id.size() - 2) + 1, 12);  // the id is Docker's last line
  EXPECT_EQ(ok({"ps", "--format", "{{.ID}} {{.Names}}"}), id + " life\n");

  struct Step {
    Args command;
    std::string listed;  // in `ps -a`, or "" for not listed by plain `ps`
  } steps[] = {
      {{"stop", "life"}, "life|ubuntu|Exited (0)|\n"},
      {{"start", "life"}, "life|ubuntu|Up|\n"},
      {{"pause", "life"}, "life|ubuntu|Up (Paused)|\n"},
      {{"unpause", "life"}, "life|ubuntu|Up|\n"},
      {{"restart", id}, "life|ubuntu|Up|\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(joined(step.command));
    EXPECT_EQ(ok(step.command), step.command.back() + "\n");
    EXPECT_EQ(containers(), step.listed);
  }
  EXPECT_EQ(ok({"stop", "life"}), "life\n");
  EXPECT_EQ(containers(false), "");  // a stopped container only with -a

  ok({"start", "life"});
  RunResult running = world.run({"rm", "life"});
  EXPECT_NE(running.status, 0);
  EXPECT_THAT(running.out, HasSubstr("Stop the container before attempting removal or force remove"));
  EXPECT_EQ(ok({"rm", "-f", "life"}), "life\n");
  EXPECT_EQ(containers(), "");
  RunResult gone = world.run({"inspect", "life"});
  EXPECT_NE(gone.status, 0);
  EXPECT_THAT(gone.out, HasSubstr("No such object: life"));
}

// What the service shows of a container made through the Docker API: it counts in the space's
// usage and takes a public address, but it is no instance of any group.
TEST_F(DockerWordsTest, SingleContainerCountsInTheSpaceButInNoGroup) {
  ASSERT_EQ(world.run({"group", "create", "--name", "grp", "--desired", "1", "ubuntu"}).status, 0);
  ok({"run", "--name", "solo", "ubuntu"});

  RunResult instances = world.run({"group", "instances", "grp"});
  EXPECT_EQ(instances.status, 0) << instances.out;
  EXPECT_THAT(instances.out, HasSubstr("grp-1"));
  EXPECT_THAT(instances.out, Not(HasSubstr("solo")));
  EXPECT_EQ(ok({"ps", "--format", "{{.Names}}"}), "grp-1\nsolo\n");

  sim->admin("POST", "/admin/spaces/space-guid", R"({"namespace":"ns"})");
  RunResult info = world.run({"info"});
  EXPECT_THAT(info.out, HasSubstr("Containers usage         : 2\n"));
  sim->admin("POST", "/admin/spaces/space-guid", R"({"ips":[{"address":"203.0.113.77"}]})");
  RunResult bind = world.run({"ip", "bind", "203.0.113.77", "solo"});
  EXPECT_EQ(bind.status, 0) << bind.out;
  std::string id = ok({"inspect", "--format", "{{.Id}}", "solo"});
  EXPECT_EQ(space()["ips"][0]["container"].get<std::string>() + "\n", id);

  // The space's quota holds for single containers as for groups.
  sim->admin("POST", "/admin/spaces/space-guid", R"({"limits":{"containers":2}})");
  RunResult over = world.run({"run", "--name", "third", "ubuntu"});
  EXPECT_NE(over.status, 0);
  EXPECT_THAT(over.out, HasSubstr("does not fit in the space's quota"));
  EXPECT_EQ(ok({"ps", "-a", "--format", "{{.Names}}"}), "grp-1\nsolo\n");
}

TEST_F(DockerWordsTest, UnknownImagesFailWithTheEnginesMessageAndCreateNothing) {
  const std::pair<std::string, std::string> cases[] = {
      {"nosuch", "pull access denied for nosuch, repository does not exist or may require 'docker login'"},
      {regHost + "/nosuch:1", "pull access denied for " + regHost + "/nosuch, repository does not exist"},
      {"ubuntu:0.0", "manifest for ubuntu:0.0 not found: manifest unknown"},
  };
  for (const auto& [image, message] : cases) {
    SCOPED_TRACE(image);
    RunResult r = world.run({"run", image});
    EXPECT_NE(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("Unable to find image"));
    EXPECT_THAT(r.out, HasSubstr("Error response from daemon: " + message));
  }
  EXPECT_EQ(containers(), "");
  EXPECT_EQ(ok({"images", "--format", "{{.Repository}}"}), "");
}

TEST_F(DockerWordsTest, BuildTagsAnImageThatImagesListsAndRmiRemoves) {
  std::string dir = context(
      "# a web page\n"
      "ARG BASE=ubuntu\n"
      "FROM ${BASE} AS base\n"
      "ENV PAGE=/srv/index.html \\\n"
      "    MODE=prod\n"
      "COPY app.txt /srv/\n"
      "RUN echo built\n"
      "EXPOSE 8080\n"
      "CMD [\"cat\", \"/srv/app.txt\"]\n");
  std::string out = ok({"build", "-t", "app:1", "-t", regHost + "/ns/app", dir});
  EXPECT_THAT(out, HasSubstr("Step 2/7 : FROM ${BASE} AS base\n"));
  EXPECT_THAT(out, HasSubstr("Successfully tagged app:1\nSuccessfully tagged " + regHost + "/ns/app:latest\n"));

  EXPECT_EQ(sortedLines(ok({"images", "--format", "{{.Repository}}:{{.Tag}}"})),
            "app:1\n" + regHost + "/ns/app:latest\nubuntu:latest\n");
  EXPECT_EQ(ok({"inspect", "--format", "{{.Config.Cmd}} {{.Config.Env}} {{.Config.ExposedPorts}}", "app:1"}),
            "[cat /srv/app.txt] [PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "
            "PAGE=/srv/index.html MODE=prod] map[8080/tcp:{}]\n");
  // A container of the built image, once pushed to the space's namespace (the service runs
  // only what its registry holds), runs its command.
  sim->admin("POST", "/admin/spaces/space-guid", R"({"namespace":"ns"})");
  ok({"push", regHost + "/ns/app"});
  ok({"run", "--name", "site", regHost + "/ns/app"});
  EXPECT_EQ(containers(), "site|" + regHost + "/ns/app|Up|8080/tcp\n");

  // rmi: one tag of two goes alone; the last tag of an image in use is refused until the
  // container is gone.
  EXPECT_EQ(ok({"rmi", regHost + "/ns/app"}), "Untagged: " + regHost + "/ns/app:latest\n");
  RunResult inUse = world.run({"rmi", "app:1"});
  EXPECT_NE(inUse.status, 0);
  EXPECT_THAT(inUse.out, HasSubstr("is being used by running container"));
  ok({"rm", "-f", "site"});
  out = ok({"rmi", "app:1"});
  EXPECT_THAT(out, HasSubstr("Untagged: app:1\nDeleted: sha256:"));
  EXPECT_EQ(ok({"images", "--format", "{{.Repository}}:{{.Tag}}"}), "ubuntu:latest\n");
  RunResult missing = world.run({"rmi", "app:1"});
  EXPECT_NE(missing.status, 0);
  EXPECT_THAT(missing.out, HasSubstr("No such image: app:1"));
}

TEST_F(DockerWordsTest, BuildFailsAsTheEngineDoes) {
  struct Case {
    std::string dockerfile, message;
  } cases[] = {
      {"FROM nosuch\nRUN true\n",
       "pull access denied for nosuch, repository does not exist or may require 'docker login'"},
      {"FROM ubuntu\nCOPY missing.txt /\n",
       "COPY failed: file not found in build context or excluded by .dockerignore: stat missing.txt: file does not "
       "exist"},
      {"FROM ubuntu\nFETCH x\n", "dockerfile parse error on line 2: unknown instruction: FETCH"},
      {"RUN true\n", "no build stage in current context"},
      {"# only a comment\n", "the Dockerfile (Dockerfile) cannot be empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dockerfile);
    RunResult r = world.run({"build", "-t", "broken", context(c.dockerfile)});
    EXPECT_NE(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr(c.message));
    EXPECT_THAT(r.out, Not(HasSubstr("Successfully")));
  }
  EXPECT_THAT(ok({"images", "--format", "{{.Repository}}"}), Not(HasSubstr("broken")));
}

// The simulator started here refuses a build context above 1 MiB.
class DockerBuildLimitTest : public DockerWordsTest {
 protected:
  DockerBuildLimitTest() : DockerWordsTest({"--max-build-context", "1"}) {}
};

// A context above the limit is read as it streams and refused in the engine's error form; one
// just below it builds, the names that follow its large file included.
TEST_F(DockerBuildLimitTest, AContextAboveTheLimitIsRefusedAndOneBelowBuilds) {
  std::string big = context("FROM ubuntu\nCOPY app.txt big.bin /srv/\n");
  world.writeFile(big + "/big.bin", std::string(1536 * 1024, 'x'));
  RunResult refused = world.run({"build", "-t", "big", big});
  EXPECT_NE(refused.status, 0);
  EXPECT_THAT(refused.out, HasSubstr("Error response from daemon: the build context is larger than the simulator's "
                                     "limit of 1 MiB (qc-sim --max-build-context)"));

  std::string fits = context("FROM ubuntu\nCOPY big.bin zz.txt /srv/\n");
  world.writeFile(fits + "/big.bin", std::string(900 * 1024, 'x'));
  world.writeFile(fits + "/zz.txt", "after the large file\n");
  EXPECT_THAT(ok({"build", "-t", "fits", fits}), HasSubstr("Successfully tagged fits:latest\n"));
  EXPECT_EQ(sortedLines(ok({"images", "--format", "{{.Repository}}"})), "fits\nubuntu\n");
}

TEST_F(DockerWordsTest, SearchFindsTheRegistrysPublicImages) {
  EXPECT_EQ(ok({"search", "--format", "{{.Name}} {{.IsOfficial}}", "ubuntu"}), "ubuntu [OK]\n");
  EXPECT_EQ(ok({"search", "--format", "{{.Name}}", regHost + "/ubuntu"}), regHost + "/ubuntu\n");
  EXPECT_EQ(ok({"search", "--format", "{{.Name}}", "--limit", "2", "linux"}), "ubuntu\ndebian\n");
  EXPECT_EQ(ok({"search", "--format", "{{.Name}}", "nothing-by-this-name"}), "");
}

}  // namespace
}  // namespace e2e
