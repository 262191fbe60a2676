// The Docker command of the pass-through: the "run" rewrite and the connection options.
#include "docker/docker_cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qc {
namespace {

using Words = std::vector<std::string>;

// The first word is the program's own and is dropped. "run" is rewritten only as the next word and
// with something after it: "-d" then goes in right behind it, even when one is already there. Just
// the exact word "-it" prevents that, so "-ti" still gets "-d".
TEST(DockerCliTest, RunStartsDetachedUnlessInteractive) {
  const std::pair<Words, Words> cases[] = {
      {{"qc", "ps", "-a"}, {"ps", "-a"}},
      {{"qc", "run", "IMAGE"}, {"run", "-d", "IMAGE"}},
      {{"qc", "run", "-d", "IMAGE"}, {"run", "-d", "-d", "IMAGE"}},
      {{"qc", "run", "-it", "IMAGE", "sh"}, {"run", "-it", "IMAGE", "sh"}},
      {{"qc", "run", "-ti", "IMAGE"}, {"run", "-d", "-ti", "IMAGE"}},
      {{"qc", "run"}, {"run"}},
      {{"qc", "build", "."}, {"build", "."}},
      {{"qc", "images", "run"}, {"images", "run"}},
      {{"qc"}, {}},
  };
  for (const auto& [args, docker] : cases) EXPECT_EQ(DockerCommandArgs(args), docker) << ::testing::PrintToString(args);
}

// Each value is joined to its option by "=", so every option stays one word. The order is checked
// too.
TEST(DockerCliTest, ConnectionOptionsJoinTheirValues) {
  EXPECT_THAT(DockerConnectionOptions("/h/.vyx/certs/svc", "svc:8443"),
              ::testing::ElementsAre("--tlsverify", "--tlscacert=/h/.vyx/certs/svc/ca.pem",
                                     "--tlscert=/h/.vyx/certs/svc/cert.pem", "--tlskey=/h/.vyx/certs/svc/key.pem",
                                     "-H=svc:8443"));
}

// A start error is passed on word for word, a nonzero status is put into words, and status 0 gives
// the empty text.
TEST(DockerCliTest, RunErrorTexts) {
  ProcessResult notStarted;
  notStarted.startError = "exec: \"docker\": executable file not found in $PATH";
  ProcessResult failed;
  failed.started = true;
  failed.exitStatus = 3;
  ProcessResult passed;
  passed.started = true;
  passed.exitStatus = 0;
  EXPECT_EQ(RunErrorText(notStarted), notStarted.startError);
  EXPECT_EQ(RunErrorText(failed), "exit status 3");
  EXPECT_EQ(RunErrorText(passed), "");
}

}  // namespace
}  // namespace qc
