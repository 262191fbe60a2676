// The connect limit over names the system looks up: a lookup that never gets an answer ends
// within the limit (and a command that has failed for another reason does not wait for it),
// and a name with several addresses has each of them tried within the limit. The plug-in runs
// in a mount namespace of its own, with its own resolver configuration and host table.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "fault_support.h"
#include "plugin_texts.h"
#include "service_fixture.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A name server that takes every question and never answers: its socket is bound, so no
// "port unreachable" comes back, and never read.
class SilentNameServer {
 public:
  explicit SilentNameServer(const char* address) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    ::inet_pton(AF_INET, address, &at.sin_addr);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  }
  ~SilentNameServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool bound() const { return bound_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// The simulator also listens on 127.0.0.2 at the API port, where connections never stand.
class Lookups : public InitialisedWorld {
 protected:
  Lookups() : InitialisedWorld({"--stall-address", "127.0.0.2"}) {}

  void SetUp() override {
    E2E_SKIP_ON_WINDOWS_BUILD("resolver files replaced in a mount namespace of a POSIX process");
    if (world.runProgram({"unshare", "-m", "true"}).status != 0) GTEST_SKIP() << "no private mounts here";
    InitialisedWorld::SetUp();
  }

  // The certificate set of the simulator, stored for the service host `host` as well.
  void storeSetFor(const std::string& host) {
    std::filesystem::copy(world.home() + "/" + faults::kCertDir, world.home() + "/.vyx/certs/" + host);
  }

  // Runs `argv` (PosixPlugin() for the plug-in) with files of /etc (resolv.conf, hosts, gai.conf)
  // replaced by the given texts; returns the result and the seconds it took.
  std::pair<RunResult, double> runWith(const std::map<std::string, std::string>& etc, const Args& argv,
                                       const std::map<std::string, std::string>& env = {}) {
    std::string script = "set -e\n";
    for (const auto& [name, text] : etc) {
      const std::string file = world.root() + "/etc-" + name;
      world.writeFile(file, text);
      script += "mount --bind '" + file + "' /etc/" + name + "\n";
    }
    script += "exec \"$@\"\n";
    Args full{"unshare", "-m", "sh", "-c", script, "sh"};
    full.insert(full.end(), argv.begin(), argv.end());
    const auto start = Clock::now();
    RunResult r = world.runProgram(full, env);
    return {r, std::chrono::duration<double>(Clock::now() - start).count()};
  }
};

TEST_F(Lookups, ALookupThatNeverEndsIsCutByTheConnectLimit) {
  // The name server is asked twice for each address family, 4 s each: 8 s and more.
  SilentNameServer silent("127.0.0.153");
  ASSERT_TRUE(silent.bound()) << "cannot listen on 127.0.0.153:53";
  const std::map<std::string, std::string> etc = {
      {"resolv.conf", "nameserver 127.0.0.153\noptions timeout:4 attempts:2\n"}};
  world.loginCf("https://api.unanswered.test");
  storeSetFor("containers-api.unanswered.test");

  auto [r, seconds] = runWith(etc, {PosixPlugin(), "volume", "list"}, {{"QC_TEST_TIME_LIMITS", "connect=1000"}});
  EXPECT_EQ(r.out,
            "FAILED\nGET https://containers-api.unanswered.test:8443/v3/volumes/json: connecting to "
            "containers-api.unanswered.test:8443 timed out after 1 s\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_LT(seconds, 4.0) << "the command waited for the lookup";

  // A command that fails for another reason while its connection is still being looked up
  // says so at once.
  world.addScript("cf", "sleep 1\necho 'cf version 6.10.0'\n");
  for (const Args& args :
       {Args{PosixPlugin(), "volume", "list"}, Args{PosixPlugin(), "info"}, Args{PosixPlugin(), "init"}}) {
    SCOPED_TRACE(joined(args));
    auto [old, oldSeconds] = runWith(etc, args);
    EXPECT_EQ(old.out, kCfTooOld);
    EXPECT_EQ(old.status, 1);
    EXPECT_LT(oldSeconds, 4.0) << "the command waited for a connection it will not use";
  }
}

TEST_F(Lookups, EveryAddressOfTheServiceIsTriedWithinTheConnectLimit) {
  // The simulator's certificate names every host under sim.local; the first address never
  // answers (the address order puts 127.0.0.2 first, where the system would otherwise prefer
  // 127.0.0.1).
  const std::map<std::string, std::string> etc = {
      {"hosts", "127.0.0.2 containers-api.sim.local\n127.0.0.1 containers-api.sim.local\n"},
      {"gai.conf",
       "precedence ::1/128 50\nprecedence ::/0 40\nprecedence 2002::/16 30\nprecedence ::/96 20\n"
       "precedence ::ffff:127.0.0.2/128 60\nprecedence ::ffff:0:0/96 10\n"}};
  if (!std::filesystem::exists("/etc/gai.conf")) GTEST_SKIP() << "no /etc/gai.conf to order the addresses by";
  // The system hands out the address that never answers first.
  RunResult order = runWith(etc, {"getent", "ahosts", "containers-api.sim.local"}).first;
  ASSERT_EQ(order.out.rfind("127.0.0.2 ", 0), 0u) << order.out << order.err << " status " << order.status;
  world.loginCf("https://api.sim.local");
  storeSetFor("containers-api.sim.local");
  RunResult r =
      runWith(etc, {PosixPlugin(), "volume", "list"}, {{"QC_TEST_TIME_LIMITS", "connect=4000,handshake=1000"}}).first;
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(takeRequests().size(), 1u) << "the request never reached the second address";
}

}  // namespace
}  // namespace e2e
