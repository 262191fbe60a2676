// Bad replies from the service: bodies cut short or connections reset in the middle of a body,
// bodies that are not JSON or have the wrong JSON types, empty and very large bodies, and a
// status no command knows. Every command that reads a reply ends with a clear message and its
// documented exit status, never by a signal or the harness's run guard, and leaves no file
// behind.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fault_support.h"
#include "harness.h"

namespace e2e::faults {
namespace {

using nlohmann::json;

// A command that reads a reply, and the request whose reply is faulted.
struct Command {
  Args args;
  std::string port;  // "api" or "refresh"
  std::string method;
  std::string path;
  int success;  // the status the command takes as success
};

const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> table = {
      {"group list", {{"group", "list"}, "api", "GET", "/v3/containers/groups", 200}},
      {"group inspect", {{"group", "inspect", "g1"}, "api", "GET", "/v3/containers/groups/g1", 200}},
      {"group instances", {{"group", "instances", "g1"}, "api", "GET", "/v3/containers/json", 200}},
      {"group create", {{"group", "create", "--name", "g1", "ns/app"}, "api", "POST", "/v3/containers/groups", 201}},
      {"ip list", {{"ip", "list"}, "api", "GET", "/v3/containers/floating-ips", 200}},
      {"ip request", {{"ip", "request"}, "api", "POST", "/v3/containers/floating-ips/request", 200}},
      {"volume list", {{"volume", "list"}, "api", "GET", "/v3/volumes/json", 200}},
      {"volume inspect", {{"volume", "inspect", "v1"}, "api", "GET", "/v3/volumes/v1/json", 200}},
      {"namespace get", {{"namespace", "get"}, "api", "GET", "/v3/registry/namespaces", 200}},
      {"namespace set", {{"namespace", "set", "ns1"}, "api", "PUT", "/v3/registry/namespaces/ns1", 201}},
      {"info usage", {{"info"}, "api", "GET", "/v3/containers/usage", 200}},
      {"info version", {{"info"}, "api", "GET", "/v3/containers/version", 200}},
      {"info namespace", {{"info"}, "api", "GET", "/v3/registry/namespaces", 200}},
      {"info ips", {{"info"}, "api", "GET", "/v3/containers/floating-ips", 200}},
      {"info messages", {{"info"}, "api", "GET", "/v3/containers/messages", 200}},
      {"init refresh", {{"init"}, "refresh", "PUT", "/v2/tlskey/refresh", 201}},
      {"init namespace", {{"init"}, "api", "GET", "/v3/registry/namespaces", 200}},
  };
  return table;
}

// What a run must print.
enum class Want {
  Exactly,   // stdout is `text`
  SameAs,    // stdout is what the command prints for the well-formed reply `text`
  Contains,  // stdout holds `text`
  Fails,     // "FAILED", then a message holding `text`
};

struct ReplyCase {
  std::string command;
  int status;  // 0: the command's success status
  std::string body;
  int exit;
  Want want;
  std::string text;  // "{reg}" stands for the registry host the simulator hands out
};

// An info line: the label padded to 24 columns, " : " and the value.
std::string infoLine(const std::string& title, const std::string& value) {
  return title + std::string(title.size() < 24 ? 24 - title.size() : 1, ' ') + " : " + value + "\n";
}

std::string zeroUsageLines() {
  std::string lines;
  for (const char* title :
       {"Containers limit", "Containers usage", "Containers running", "CPU limit (cores)", "CPU usage (cores)",
        "Memory limit(MB)", "Memory usage(MB)", "Floating IPs limit", "Floating IPs allocated"})
    lines += infoLine(title, "0");
  return lines;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class BadReplies : public InitialisedWorld {
 protected:
  BadReplies() : InitialisedWorld({"--namespace", "team"}) {}

  void SetUp() override {
    InitialisedWorld::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_FALSE(regHost.empty());
  }

  // Installs one fault on the command's request, runs the command, and clears the faults.
  RunResult runWithFault(const Command& c, json fault) {
    fault["port"] = c.port;
    fault["method"] = c.method;
    fault["path"] = c.path;
    fault["count"] = 1;
    sim->admin("POST", "/admin/faults", fault.dump());
    RunResult r = world.run(c.args);
    sim->admin("DELETE", "/admin/faults");
    return r;
  }

  RunResult runWithReply(const Command& c, int status, const std::string& body) {
    return runWithFault(c, {{"status", status ? status : c.success}, {"body", body}});
  }

  // After a run: no temporary file anywhere under HOME; a command other than init changed no
  // file; an init that failed before storing kept the certificate set; the settings file parses.
  void expectFilesKept(const std::string& command, const std::map<std::string, std::string>& before, int exit) {
    const auto after = snapshot(world.home());
    for (const auto& [path, content] : after) EXPECT_FALSE(contains(path, ".tmp")) << "left behind: " << path;
    EXPECT_FALSE(json::parse(after.at(kSettingsFile), nullptr, false).is_discarded());
    if (command.rfind("init", 0) != 0) {
      EXPECT_EQ(changedFiles(before, after), std::vector<std::string>{});
    } else if (command == "init refresh" && exit != 0) {
      for (const std::string& file : kCertFiles) EXPECT_EQ(after.at(file), before.at(file)) << file;
    }
  }

  void check(const ReplyCase& rc) {
    SCOPED_TRACE(rc.command + " answered " + std::to_string(rc.status) + " with " + rc.body.substr(0, 80) +
                 (rc.body.size() > 80 ? "..." : ""));
    const Command& c = commands().at(rc.command);
    const auto before = snapshot(world.home());
    RunResult r = runWithReply(c, rc.status, rc.body);
    expectOrderlyEnd(r);
    EXPECT_EQ(r.status, rc.exit) << r.out.substr(0, 2000);
    const std::string text = replaceAll(rc.text, "{reg}", regHost);
    switch (rc.want) {
      case Want::Exactly:
        EXPECT_TRUE(r.out == text) << "got " << r.out.size() << " bytes:\n" << r.out.substr(0, 2000);
        break;
      case Want::SameAs: {
        RunResult ref = runWithReply(c, rc.status, text);
        EXPECT_EQ(ref.status, 0) << ref.out;
        EXPECT_EQ(r.out, ref.out);
        break;
      }
      case Want::Contains:
        EXPECT_TRUE(contains(r.out, text)) << r.out.substr(0, 4000);
        break;
      case Want::Fails: {
        size_t failed = r.out.find("FAILED\n");
        ASSERT_NE(failed, std::string::npos) << r.out.substr(0, 2000);
        std::string message = r.out.substr(failed + 7);
        EXPECT_NE(message.find_first_not_of(" \n"), std::string::npos) << "no message after FAILED";
        EXPECT_TRUE(contains(message, text)) << message.substr(0, 2000);
        break;
      }
    }
    expectFilesKept(rc.command, before, rc.exit);
  }
};

// A reply body that stops in the middle, by an orderly close or by a TCP reset, is a transport
// failure for every command: "FAILED" and the transport error naming the request.
TEST_F(BadReplies, CutOrResetBodiesFailWithTheTransportError) {
  const std::string longBody = "[" + std::string(4000, ' ') + "]";
  for (const auto& [name, c] : commands()) {
    for (bool reset : {false, true}) {
      SCOPED_TRACE(name + (reset ? ": reset" : ": cut"));
      const auto before = snapshot(world.home());
      RunResult r =
          runWithFault(c, {{"status", c.success}, {"body", longBody}, {"truncate_at", 100}, {"reset", reset}});
      expectOrderlyEnd(r);
      EXPECT_EQ(r.status, 1);
      size_t failed = r.out.find("FAILED\n");
      ASSERT_NE(failed, std::string::npos) << r.out;
      EXPECT_TRUE(contains(r.out.substr(failed), c.path)) << r.out.substr(failed);
      expectFilesKept(name, before, 1);
      if (name == "init namespace") {
        // The request came after the new set was stored: the set is whole and serves the next command.
        RunResult after = world.run({"namespace", "get"});
        EXPECT_EQ(after.status, 0) << after.out;
      }
    }
  }
}

// Bodies that are not JSON, or hold the wrong JSON types, for every command that decodes one.
// The lenient readers show what they could decode; the strict ones fail with the decoder's
// message.
TEST_F(BadReplies, UndecodableBodiesEndAsDocumented) {
  const std::string usageZero = zeroUsageLines();
  const std::vector<ReplyCase> cases = {
      {"group list", 0, "not json", 0, Want::SameAs, "[]"},
      {"group list", 0, "", 0, Want::SameAs, "[]"},
      {"group list", 0, R"({"Id":"g"})", 0, Want::SameAs, "[]"},
      {"group list", 0, R"([{"Id":7,"Name":["x"],"Port":"80","Status":null,"Creation_time":{}}])", 0, Want::SameAs,
       "[{}]"},
      {"group inspect", 0, "not json {", 0, Want::Exactly, "not json {\n"},
      {"group inspect", 0, "", 0, Want::Exactly, "\n"},
      {"group instances", 0, "not json", 1, Want::Fails, ""},
      {"group instances", 0, "", 1, Want::Fails, ""},
      {"group instances", 0, R"({"Id":"c1"})", 1, Want::Fails, ""},
      {"group instances", 0, "[1]", 1, Want::Fails, ""},
      {"group instances", 0, R"([{"Created":"yesterday","Ports":"80","Group":"g","NetworkSettings":[]}])", 0,
       Want::SameAs, "[{}]"},
      {"group create", 0, "not json", 1, Want::Fails, ""},
      {"group create", 0, "", 1, Want::Fails, ""},
      {"group create", 0, "[]", 1, Want::Fails, ""},
      {"group create", 0, R"({"Id":5,"Warnings":"x"})", 0, Want::Contains, "Created group g1 (id: ).\n"},
      {"ip list", 0, "nope", 0, Want::SameAs, "[]"},
      {"ip list", 0, R"([{"IpAddress":5,"Bindings":"x"}])", 0, Want::SameAs, "[{}]"},
      {"ip request", 0, R"({"not":"an address %s"})", 0, Want::Contains,
       "IP address {\"not\":\"an address %s\"} was obtained.\n"},
      {"ip request", 0, "", 0, Want::Contains, "IP address  was obtained.\n"},
      {"volume list", 0, "nope", 0, Want::Exactly, ""},
      {"volume list", 0, R"({"volName":"v"})", 0, Want::Exactly, ""},
      {"volume list", 0, R"([{"volName":3},{"volName":"v2"}])", 0, Want::Exactly, "\nv2\n"},
      {"volume inspect", 0, "<html>", 0, Want::Exactly, "<html>\n"},
      {"namespace get", 0, "nope", 0, Want::Exactly, "\n"},
      {"namespace get", 0, "", 0, Want::Exactly, "\n"},
      {"namespace get", 0, R"({"namespace":7})", 0, Want::Exactly, "\n"},
      {"namespace get", 0, R"(["ns"])", 0, Want::Exactly, "\n"},
      {"namespace set", 0, R"({"namespace":{"a":1}})", 0, Want::Exactly, "\n"},
      {"info usage", 0, "nope", 0, Want::Contains, usageZero},
      {"info usage", 0, R"({"Limits":"x","Usage":{"containers":"5","running":1.5,"vcpu":null}})", 0, Want::Contains,
       usageZero},
      {"info version", 0, "nope", 0, Want::Contains, infoLine("Vanto API Version", "  ")},
      {"info version", 0, R"({"Version":1,"BuildId":["x"],"BuildTime":null})", 0, Want::Contains,
       infoLine("Vanto API Version", "  ")},
      {"info namespace", 0, R"(["x"])", 0, Want::Contains, infoLine("namespace", "")},
      {"info ips", 0, R"({"x":1})", 0, Want::Contains, infoLine("Public IPs bound", "0")},
      {"info ips", 0, R"([{"Bindings":"c1"},{"Bindings":{"ContainerId":7}}])", 0, Want::Contains,
       infoLine("Public IPs bound", "0")},
      {"info messages", 0, "nope", 0, Want::Contains, "* SYSTEM MESSAGE *\n"},
      {"info messages", 0, R"([{"message":5,"created_date":null}])", 0, Want::Contains, " || Creation Time: \n"},
      {"init refresh", 0, "nope", 1, Want::Fails, ""},
      {"init refresh", 0, "", 1, Want::Fails, ""},
      {"init refresh", 0, "[]", 1, Want::Fails, ""},
      {"init refresh", 0, R"({"ca_cert":5,"server_cert":"s","user_cert":"c","user_key":"k","reg_host":"r"})", 1,
       Want::Fails, "The attempt to get certificates failed. Try again later."},
      {"init refresh", 0, R"({"ca_cert":"a","server_cert":"s","user_cert":"c","user_key":"k","reg_host":7})", 1,
       Want::Fails, "The attempt to get certificates failed. Try again later."},
      {"init namespace", 0, "nope", 0, Want::Contains, "Your private Halcyra repository is URL: {reg}/\n"},
      {"init namespace", 0, R"({"namespace":["x"]})", 0, Want::Contains,
       "Your private Halcyra repository is URL: {reg}/\n"},
  };
  for (const ReplyCase& rc : cases) check(rc);
}

// A status no command knows, and failures with empty bodies.
TEST_F(BadReplies, UnknownStatusesAndEmptyFailures) {
  const std::vector<ReplyCase> cases = {
      {"group list", 418, "I'm a teapot %s %v", 1, Want::Exactly, "FAILED\n\nI'm a teapot %s %v\n\n"},
      {"namespace get", 418, "", 1, Want::Exactly, "FAILED\n\n\n\n"},
      {"volume list", 500, "", 1, Want::Exactly, "FAILED\n\n\n\n"},
      {"info usage", 418, "short and stout", 1, Want::Fails, "\nshort and stout\n"},
      {"init refresh", 418, "teapot", 1, Want::Fails, "The attempt to retrieve client certificates failed."},
  };
  for (const ReplyCase& rc : cases) check(rc);
}

// Bodies of 10 MB, shown whole or decoded, never cut or crashing.
TEST_F(BadReplies, LargeBodies) {
  const std::string big(10 * 1024 * 1024, 'x');
  const std::string bigJson = "[" + std::string(10 * 1024 * 1024, ' ') + "]";
  const std::vector<ReplyCase> cases = {
      {"group list", 500, big, 1, Want::Exactly, "FAILED\n\n" + big + "\n\n"},
      {"group inspect", 0, big, 0, Want::Exactly, big + "\n"},
      {"group list", 0, bigJson, 0, Want::SameAs, "[]"},
      {"ip list", 0, big, 0, Want::SameAs, "[]"},
      {"group instances", 0, big, 1, Want::Fails, ""},
      {"init refresh", 0, big, 1, Want::Fails, ""},
  };
  for (const ReplyCase& rc : cases) check(rc);
}

// A certificate reply of 10 MB (a real set and a large member nobody reads) is stored whole,
// and the stored set serves the next command.
TEST_F(BadReplies, LargeCertificateReplyIsStoredWhole) {
  json set = json::parse(sim->admin("POST", "/admin/client-cert"));
  set["padding"] = std::string(10 * 1024 * 1024, 'p');
  RunResult r = runWithReply(commands().at("init refresh"), 201, set.dump());
  expectOrderlyEnd(r);
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
  EXPECT_EQ(world.readFile(kCertDir + "/ca.pem"), set["ca_cert"].get<std::string>());
  EXPECT_EQ(world.readFile(kCertDir + "/server.pem"), set["server_cert"].get<std::string>());
  EXPECT_EQ(world.readFile(kCertDir + "/cert.pem"), set["user_cert"].get<std::string>());
  EXPECT_EQ(world.readFile(kCertDir + "/key.pem"), set["user_key"].get<std::string>());
  RunResult next = world.run({"namespace", "get"});
  EXPECT_EQ(next.status, 0) << next.out;
}

}  // namespace
}  // namespace e2e::faults
