// The info command against the simulator: the fixed line order whatever the requests'
// completion order, where a failure cuts the block, and the system messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "resource_e2e_support.h"

namespace e2e::resources {
namespace {

// A label padded to 24 columns, " : " and the value.
std::string line(const std::string& title, const std::string& value) {
  return title + std::string(title.size() < 24 ? 24 - title.size() : 1, ' ') + " : " + value + "\n";
}

class InfoCommand : public ServiceWorld {
 protected:
  void SetUp() override {
    ServiceWorld::SetUp();
    if (HasFatalFailure()) return;
    const json settings = json::parse(world.readFile(kSettingsFile));
    const json version = json::parse(world.run({"SendMetadata"}).out)["Version"];
    const std::string cliVersion = std::to_string(version["Major"].get<int>()) + "." +
                                   std::to_string(version["Minor"].get<int>()) + "." +
                                   std::to_string(version["Build"].get<int>());
    configBlock = line("Debug mode", "") + line("Vanto host/url", "https://127.0.0.1") +
                  line("Registry host", settings.at("reg_host")) + line("Halcyra api host/url", "https://127.0.0.1") +
                  line("Halcyra Org", "org(org-guid)") + line("Halcyra Space", "dev(space-guid)") +
                  line("Vanto CLI Version", cliVersion);
  }

  // Canned answers for the five requests, each once.
  void answerAll(const std::string& messages) {
    answer("GET", "/v3/containers/version", 200,
           R"({"Version":"3.2.1","BuildId":"b42","BuildTime":"2024-03-04T05:06:07Z"})");
    answer("GET", "/v3/registry/namespaces", 200, R"({"namespace":"team_blue"})");
    answer("GET", "/v3/containers/usage", 200,
           R"({"Limits":{"containers":-1,"floating_ips":2,"memory_MB":4096,"vcpu":0},)"
           R"("Usage":{"containers":3,"floating_ips":1,"memory_MB":768,"running":2,"vcpu":5}})");
    answer("GET", "/v3/containers/floating-ips", 200,
           R"([{"IpAddress":"a","Bindings":{"ContainerId":"c1"}},{"IpAddress":"b","Bindings":{"ContainerId":""}},)"
           R"({"IpAddress":"c","Bindings":{"ContainerId":"c2"}}])");
    answer("GET", "/v3/containers/messages", 200, messages);
  }

  // The service lines for answerAll, in print order.
  static std::vector<std::string> serviceLines() {
    return {line("Vanto API Version", "3.2.1 b42 2024-03-04T05:06:07Z"),
            line("namespace", "team_blue"),
            line("Containers limit", "Unlimited"),
            line("Containers usage", "3"),
            line("Containers running", "2"),
            line("CPU limit (cores)", "0"),
            line("CPU usage (cores)", "5"),
            line("Memory limit(MB)", "4096"),
            line("Memory usage(MB)", "768"),
            line("Floating IPs limit", "2"),
            line("Floating IPs allocated", "1"),
            line("Public IPs bound", "2")};
  }
  static std::string first(size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += serviceLines().at(i);
    return text;
  }

  // Checks the Date/Time line (the current time in UTC, a fraction only when not zero) and
  // returns the rest of the output.
  static std::string afterDateTime(const std::string& out) {
    static const std::regex dateTime(R"(Date/Time {15} : \d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{0,8}[1-9])? \+0000 UTC)");
    const size_t end = out.find('\n');
    EXPECT_TRUE(end != std::string::npos && std::regex_match(out.substr(0, end), dateTime)) << out;
    return end == std::string::npos ? out : out.substr(end + 1);
  }

  std::string configBlock;
};

TEST_F(InfoCommand, PrintsConfigurationThenServiceLinesThenMessages) {
  answerAll(R"([{"message":"Maintenance at 5% load","created_date":"2024-01-02"},{"message":"Second"}])");
  RunResult r = world.run({"info"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(afterDateTime(r.out), configBlock + first(12) +
                                      "\n******************\n* SYSTEM MESSAGE *\n******************\n\n"
                                      "Maintenance at 5% load || Creation Time: 2024-01-02\n"
                                      "Second || Creation Time: \n\n");
  // The service knows the user by the client certificate: no token or space headers.
  std::vector<json> sent = takeRequests();
  EXPECT_EQ(sent.size(), 5u);
  for (const json& request : sent) {
    for (const json& header : request["headers"]) {
      EXPECT_NE(header[0], "X-Auth-Token");
      EXPECT_NE(header[0], "X-Auth-Project-Id");
    }
  }
  EXPECT_EQ(sent.back()["target"], "/v3/containers/messages");
}

TEST_F(InfoCommand, EmptyBracketsMeanNoMessagesButABlankInsideShowsTheBanner) {
  struct Case {
    std::string body, tail;
  };
  const std::vector<Case> cases = {
      {"[]", ""},
      {"[ ]", "\n******************\n* SYSTEM MESSAGE *\n******************\n\n\n"},
      {"not json", "\n******************\n* SYSTEM MESSAGE *\n******************\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    answerAll(c.body);
    RunResult r = world.run({"info"});
    EXPECT_EQ(afterDateTime(r.out), configBlock + first(12) + c.tail);
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(InfoCommand, LinesKeepTheirOrderWhateverOrderTheRepliesCome) {
  // The first result taken arrives last; the others are answered at once.
  json slow = {{"port", "api"}, {"method", "GET"}, {"path", "/v3/containers/usage"}, {"delay_ms", 400}, {"count", 1}};
  sim->admin("POST", "/admin/faults", slow.dump());
  sim->admin("POST", "/admin/spaces/space-guid", R"({"namespace":"team_x"})");
  sim->admin("POST", "/admin/messages", R"({"message":"hello","created_date":"today"})");
  RunResult r = world.run({"info"});
  EXPECT_EQ(r.status, 0);
  const std::string rest = afterDateTime(r.out);
  std::vector<std::string> titles;
  for (size_t at = 0, end; at < rest.size(); at = end + 1) {
    end = rest.find('\n', at);
    const std::string text = rest.substr(at, end - at);
    const size_t colon = text.find(" : ");
    if (colon != std::string::npos) titles.push_back(text.substr(0, text.find_last_not_of(' ', colon) + 1));
  }
  const std::vector<std::string> expected = {
      "Debug mode",         "Vanto host/url",         "Registry host",     "Halcyra api host/url",
      "Halcyra Org",        "Halcyra Space",          "Vanto CLI Version", "Vanto API Version",
      "namespace",          "Containers limit",       "Containers usage",  "Containers running",
      "CPU limit (cores)",  "CPU usage (cores)",      "Memory limit(MB)",  "Memory usage(MB)",
      "Floating IPs limit", "Floating IPs allocated", "Public IPs bound"};
  EXPECT_EQ(titles, expected) << r.out;
  EXPECT_NE(r.out.find("hello || Creation Time: today\n\n"), std::string::npos);
}

TEST_F(InfoCommand, FailureTakenFromATaskCutsTheBlockThere) {
  struct Case {
    std::string path;
    int status;
    size_t linesBefore;  // service lines printed before "FAILED"
  };
  const std::vector<Case> cases = {
      {"/v3/containers/usage", 500, 0},  // taken first: nothing of the service part
      {"/v3/containers/usage", 401, 0},  // no login message here: the body, as any status
      {"/v3/containers/version", 500, 0},       {"/v3/registry/namespaces", 404, 1},
      {"/v3/containers/floating-ips", 500, 11},  // every line up to the last usage line
      {"/v3/containers/messages", 503, 12},      // after the whole block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.status));
    answer("GET", c.path, c.status, kOddBody);  // the first fault for a path wins
    answerAll("[]");
    RunResult r = world.run({"info"});
    EXPECT_EQ(afterDateTime(r.out), configBlock + first(c.linesBefore) + kOddBodyOutput);
    EXPECT_EQ(r.status, 1);
    clearAnswers();
  }
}

TEST_F(InfoCommand, RequestFailureInTheTasksIsReportedOnceInPlace) {
  std::filesystem::remove(world.home() + "/.vyx/certs/127.0.0.1/key.pem");
  RunResult r = world.run({"info"});
  EXPECT_EQ(afterDateTime(r.out), configBlock + "FAILED\nError on loading client key pair.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(takeRequests().empty());
}

TEST(InfoBeforeInit, StopsAfterTheDateTimeLine) {
  World world;
  world.addCfScript();
  world.loginCf();
  RunResult r = world.run({"info"});
  const std::regex expected(
      R"(Date/Time {15} : [^\n]+ \+0000 UTC\n)"
      R"(The Qel Containers CLI must be initialized\. Enter "halcyra qc init" to initialize it\.\n)");
  EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace e2e::resources
