// What a command is: its entry in the command table (word, texts, what it needs before it
// runs, its sub-commands and handler) and the context every handler is given.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plugin/plugin.h"
#include "service/service_client.h"
#include "support/error.h"
#include "transport/http_client.h"
#include "terminal/trace.h"
#include "terminal/ui.h"

namespace qc {

class ServiceConnections;

using Args = std::vector<std::string>;

// The host's values of the logged-in user, read once the login checks have passed.
struct HostValues {
  std::string token;  // the access token without its type word
  std::string spaceId, spaceName, orgId, orgName;
  std::string cfApi;    // the Cloud Foundry API endpoint, always https for "api." hosts
  std::string service;  // the service's base address, e.g. "https://containers-api.example.com"
  // Why `service` cannot be used for a request, a file or the Docker host, when it cannot.
  MaybeError serviceRefusal;
};

struct CommandEntry;

struct CommandContext {
  const CommandEntry& command;
  // The whole command line, the command word first (the verbose switch removed).
  Args args;
  UI& ui;
  Printer& trace;
  PluginContext& plugin;
  PluginMetadata metadata;
  // Filled for commands that need the login; empty otherwise.
  HostValues host;
  // Requests with the certificate set of the service address; for commands that need the login.
  const ServiceClient* service = nullptr;
  // The run's connections, for service clients of a command's own (init's).
  ServiceConnections* connections = nullptr;
  // For a command whose newer-build check overlaps its first requests (needs.newestBuildLate):
  // waits for the check and tells its result. The command calls it before its first output;
  // the dispatcher calls it before reporting a failure. Calls after the first do nothing.
  std::function<void()> finishNewestBuild;

  // The words after the command word.
  Args rest() const { return Args(args.begin() + (args.empty() ? 0 : 1), args.end()); }
};

using Handler = void (*)(CommandContext&);
// Shows the reply of a sub-command's declared request (ServiceRequest), once its status is one
// of the request's success codes.
using ReplyHandler = void (*)(CommandContext&, const HttpResponse& reply);

// A command's own message for statuses that name a refused action (e.g. ip bind answered
// 400 or 404); tested after the success codes and 401.
struct Refusal {
  std::vector<int> codes;
  std::string message;  // finished text, shown after "FAILED"
};

// A sub-command's one request, declared once and known from the command line alone: a body-less
// call to the service's API with the login headers. The command's frame sends it and hands the
// reply to the sub-command's ReplyHandler; while "cf -v" runs, the dispatcher opens its
// connection from the same value, so what is opened ahead is what is sent.
struct ServiceRequest {
  const char* method;
  // The resource path for this command line, with names as path segments (NameSegment). An
  // error is why the command line cannot make one: the command ends with its text after
  // "FAILED" before anything is sent, and nothing is opened ahead.
  Result<std::string> (*path)(const Args& args);
  int success;
  // The command's own message for statuses that name a refused action; none when null.
  Refusal (*refusal)(const Args& args) = nullptr;
};

// A request a command is expected to send early, known from its command line and the host
// values alone: its connection is opened while "cf -v" runs, and it is sent only if the
// command sends the very same request after its checks. A sub-command's declared request is
// one; a command without sub-commands names its own with a CallPlanner.
struct ExpectedCall {
  ServiceCall call;
  bool trustedRoots = false;  // sent with SendWithTrustedRoots, else with the certificate set
};
// The expected calls of a command line (the verbose switch removed); none when unsure. Must
// not print, write or fail.
using CallPlanner = std::vector<ExpectedCall> (*)(const Args& args, const HostValues& host);

// A sub-command and the argument count it takes (counted over the whole command line); a
// wrong count shows its usage line.
struct SubCommand {
  enum class Count { Any, Exactly, AtLeast };
  const char* word;
  Count count;
  size_t words = 0;
  const char* usage = "";  // unused with Count::Any
  // Either a handler that does all the work, or a declared request and what shows its reply.
  Handler handler = nullptr;
  std::optional<ServiceRequest> request = std::nullopt;
  ReplyHandler showReply = nullptr;

  bool accepts(size_t argc) const {
    switch (count) {
      case Count::Exactly:
        return argc == words;
      case Count::AtLeast:
        return argc >= words;
      case Count::Any:
        break;
    }
    return true;
  }
};

// What a command needs before its handler runs.
struct CommandNeeds {
  bool login = true;         // the endpoint and login checks, and the host values
  bool newestBuild = false;  // the check for a newer published build
  // The check's fetch runs while the command sends its first requests; the command tells its
  // result itself (CommandContext::finishNewestBuild) before any output.
  bool newestBuildLate = false;
  bool serviceLibraries = false;  // loads the HTTPS libraries while "cf -v" runs
};

// The line of the help list: entry (nullptr: not listed), text (empty: no padding) and the
// position in the list, ascending.
struct HelpLine {
  const char* entry;
  const char* text;
  int position;
};

struct CommandEntry {
  const char* word;
  const char* description;
  const char* usage;
  HelpLine help;
  CommandNeeds needs;
  // Fewer words on the command line than this show the command's usage.
  size_t minWords = 1;
  // With sub-commands: the second word picks one; a missing or unknown one shows the usage.
  std::vector<SubCommand> subcommands = {};
  Handler handler = nullptr;  // without sub-commands
  // Without sub-commands: the requests it sends first, when they can be known ahead.
  CallPlanner expectedCalls = nullptr;

  // The sub-command the second word of a command line names, whatever its argument count;
  // nullptr when there is none.
  const SubCommand* subcommandFor(const Args& args) const {
    if (args.size() < 2) return nullptr;
    for (const SubCommand& sub : subcommands) {
      if (args[1] == sub.word) return &sub;
    }
    return nullptr;
  }
};

}  // namespace qc
