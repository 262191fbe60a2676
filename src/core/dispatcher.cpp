// The command dispatcher: start-up checks, the verbose switch, help and update without a
// login, the host guards, the service address, and exactly one handler per command. Every
// command failure raised on this thread ends here and becomes the exit status.
#include <cstdlib>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>

#include "config/guards.h"
#include "core/command_failure.h"
#include "core/failure_handler.h"
#include "core/help.h"
#include "core/multi_cmd.h"
#include "core/service_request.h"
#include "core/version_check.h"
#include "support/environment.h"
#include "support/text_forms.h"
#include "terminal/color.h"
#include "terminal/trace.h"
#include "terminal/ui.h"

namespace qc {
namespace {

// The host values the handlers take, collected once the guards have passed.
struct HostValues {
  std::string tok, space_id, space_name, org_id, org_name, email, cf_api, api_version;
};

// Replaces the first occurrence of `from` in `text`, when there is one.
std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The argument count a subcommand needs, and the usage shown when the count is wrong.
struct SubCommand {
  enum class Count { Any, Exactly, AtLeast };
  const char* word;
  Count count;
  size_t n;
  FixedUsage usage;  // unused with Count::Any
  std::function<void()> handler;

  bool accepts(size_t argc) const {
    switch (count) {
      case Count::Exactly:
        return argc == n;
      case Count::AtLeast:
        return argc >= n;
      case Count::Any:
        break;
    }
    return true;
  }
};

SubCommand any(const char* word, std::function<void()> handler) {
  return {word, SubCommand::Count::Any, 0, FixedUsage::GroupRm, std::move(handler)};
}
SubCommand exactly(const char* word, size_t n, FixedUsage usage, std::function<void()> handler) {
  return {word, SubCommand::Count::Exactly, n, usage, std::move(handler)};
}
SubCommand atLeast(const char* word, size_t n, FixedUsage usage, std::function<void()> handler) {
  return {word, SubCommand::Count::AtLeast, n, usage, std::move(handler)};
}

class Dispatcher {
 public:
  Dispatcher(MultiCmd& cmd, const Args& args, const HostValues& host)
      : cmd_(cmd), args_(args), host_(host), rest_(args.begin() + 1, args.end()) {}

  void run() {
    const std::string& word = args_[0];
    const std::string& tok = host_.tok;
    const std::string& space = host_.space_id;
    if (word == "init") {
      cmd_.PluginVersionCheck();
      cmd_.Shellinit(tok, space, host_.org_id, host_.email, host_.cf_api, withQc());
    } else if (word == "group") {
      resource({
          any("list", [&] { cmd_.Group_list(tok, space); }),
          exactly("rm", 3, FixedUsage::GroupRm, [&] { cmd_.Group_remove(tok, space, rest_); }),
          atLeast("create", 4, FixedUsage::GroupCreate, [&] { cmd_.Group_create(tok, space, rest_); }),
          exactly("inspect", 3, FixedUsage::GroupInspect, [&] { cmd_.Group_inspect(tok, space, rest_); }),
          atLeast("update", 4, FixedUsage::GroupUpdate, [&] { cmd_.Group_update(tok, space, rest_); }),
          atLeast("instances", 3, FixedUsage::GroupInstances, [&] { cmd_.Group_instances(tok, space, rest_); }),
      });
    } else if (word == "volume") {
      resource({
          any("list", [&] { cmd_.Volume_list(tok, space); }),
          exactly("rm", 3, FixedUsage::VolumeRm, [&] { cmd_.Volume_remove(tok, space, rest_); }),
          exactly("create", 3, FixedUsage::VolumeCreate, [&] { cmd_.Volume_create(tok, space, rest_); }),
          exactly("inspect", 3, FixedUsage::VolumeInspect, [&] { cmd_.Volume_inspect(tok, space, rest_); }),
      });
    } else if (word == "ip") {
      resource({
          any("list", [&] { cmd_.IP_list(tok, space); }),
          any("request", [&] { cmd_.IP_request(tok, space); }),
          exactly("release", 3, FixedUsage::IpRelease, [&] { cmd_.IP_release(tok, space, rest_); }),
          exactly("bind", 4, FixedUsage::IpBind, [&] { cmd_.IP_bind(tok, space, rest_); }),
          exactly("unbind", 4, FixedUsage::IpUnbind, [&] { cmd_.IP_unbind(tok, space, rest_); }),
      });
    } else if (word == "namespace") {
      resource({
          exactly("set", 3, FixedUsage::NamespaceSet, [&] { cmd_.Set_namespace(tok, space, rest_); }),
          any("get", [&] { cmd_.Get_namespace(tok, space); }),
      });
    } else if (word == "route") {
      resource({
          atLeast("map", 3, FixedUsage::RouteMap, [&] { cmd_.Route_map(tok, space, rest_); }),
          atLeast("unmap", 3, FixedUsage::RouteUnmap, [&] { cmd_.Route_unmap(tok, space, rest_); }),
      });
    } else if (word == "info") {
      cmd_.PluginVersionCheck();
      cmd_.Get_Info(tok, space, host_.space_name, host_.org_id, host_.org_name, host_.cf_api, host_.api_version);
    } else if (word == "build") {
      if (args_.size() < 2) metadataUsage(word);
      cmd_.Qc_docker(withQc());
    } else if (word == "logs") {
      if (args_.size() < 2) metadataUsage(word);
      cmd_.Get_logs(tok, space, args_);
    } else {
      cmd_.Qc_docker(withQc());
    }
  }

 private:
  // A command word with subcommands: the first subcommand that matches decides; a wrong
  // count shows its fixed usage, a missing or unknown subcommand the command's own usage.
  void resource(std::initializer_list<SubCommand> subcommands) {
    const std::string& word = args_[0];
    if (args_.size() < 2) metadataUsage(word);
    for (const SubCommand& sub : subcommands) {
      if (args_[1] != sub.word) continue;
      if (!sub.accepts(args_.size())) StdUI().FailedWithUsage(fixedUsage(sub.usage));
      sub.handler();
      return;
    }
    metadataUsage(word);
  }

  [[noreturn]] void metadataUsage(const std::string& word) {
    StdUI().FailedWithUsage(cmd_.getUsageForCommand(word));
  }

  // "qc" followed by the whole argument list, for the handlers that rebuild a command line.
  Args withQc() const {
    Args list{"qc"};
    list.insert(list.end(), args_.begin(), args_.end());
    return list;
  }

  MultiCmd& cmd_;
  const Args& args_;
  const HostValues& host_;
  const Args rest_;  // the arguments after the command word
};

// The command words whose handlers talk to the service.
bool sendsServiceRequests(const std::string& word) {
  for (const char* w : {"init", "group", "volume", "ip", "namespace", "route", "info", "logs"})
    if (word == w) return true;
  return false;
}

// Everything of a command up to its handler's return; failures propagate to Run.
int runCommand(MultiCmd& cmd, PluginContext& context, Args args) {
  // A command that will talk to the service loads the HTTPS libraries while "cf -v" runs, so
  // the dynamic loader's work overlaps the check instead of following it.
  if (!args.empty() && sendsServiceRequests(args[0])) {
    versionCheck(LoadHttpsLibraries);
  } else {
    versionCheck();
  }
  if (args.empty()) {
    throw CommandFailure(textf("No command given. Use '%s' to see the available commands.",
                               {CommandColor(std::string(kCommandPrefix) + " help")}));
  }

  // The verbose switch counts only right after the command word.
  if (args.size() >= 2 && (args[1] == "-v" || args[1] == "--verbose")) {
    args.erase(args.begin() + 1);
    SetEnvironmentVariable("HALCYRA_TRACE", "true");
  }

  if (args[0] == "update") {
    cmd.Update();
    return 0;
  }
  if (args[0] == "help") return answerHelp(cmd, args);

  PanicOnNoEndpoint(context, StdUI());
  PanicOnNotLoggedIn(context, StdUI());

  // The service lives beside the API endpoint: same address over https, "containers-api."
  // in place of "api.".
  HostValues host;
  std::string endpoint = context.ApiEndpoint();
  host.cf_api = endpoint.starts_with("http://api") ? replaceFirst(endpoint, "http://api", "https://api") : endpoint;
  cmd.vantoHost = replaceFirst(host.cf_api, "://api.", "://containers-api.");
  cmd.context = &context;

  // The stored token starts with its type word and a blank ("bearer ").
  std::string token = context.AccessToken();
  if (token.size() < 7) {
    throw CommandFailure(textf("The stored access token is not valid. Use '%s' to log in again.",
                               {CommandColor("halcyra login")}));
  }
  host.tok = token.substr(7);
  host.email = context.Username();
  Organization org = context.CurrentOrg();
  host.org_id = org.Guid;
  host.org_name = org.Name;
  Space space = context.CurrentSpace();
  host.space_id = space.Guid;
  host.space_name = space.Name;
  host.api_version = context.ApiVersion();

  Dispatcher(cmd, args, host).run();
  return 0;
}

// An exit status the system can carry; a failure never turns into 0 by wrapping around.
int processStatus(int status) { return status >= 0 && status <= 255 ? status : 1; }

}  // namespace

int MultiCmd::Run(PluginContext& context, const Args& args) {
  int status = 0;
  try {
    status = runCommand(*this, context, args);
  } catch (const CommandFailure& failure) {
    return processStatus(exitStatusForFailure(failure.text()));
  } catch (const std::exception& failure) {
    return processStatus(exitStatusForFailure(failure.what()));
  }
  (void)Logger().Close();
  return status;
}

}  // namespace qc
