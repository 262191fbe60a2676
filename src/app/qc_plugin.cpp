#include "app/qc_plugin.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <optional>

#include "agent/agent_client.h"
#include "app/early_connections.h"
#include "app/library_preload.h"
#include "commands/command_table.h"
#include "app/guards.h"
#include "commands/host_values.h"
#include "commands/service_call.h"
#include "config/locations.h"
#include "plugin/version_check.h"
#include "service/service_client.h"
#include "service/service_connections.h"
#include "support/environment.h"
#include "support/failure.h"
#include "support/text_forms.h"
#include "terminal/color.h"
#include "terminal/console.h"
#include "terminal/usage_failure.h"

namespace qc {
namespace {

// The host values of the logged-in user; ends the command when the stored token cannot be one.
HostValues readHostValues(PluginContext& context) {
  HostLogin login;
  login.target = context.ApiEndpoint();
  login.accessToken = context.AccessToken();
  const Organization org = context.CurrentOrg();
  login.orgId = org.Guid;
  login.orgName = org.Name;
  const Space space = context.CurrentSpace();
  login.spaceId = space.Guid;
  login.spaceName = space.Name;
  std::optional<HostValues> host = HostValuesOf(login);
  if (!host) {
    throw CommandFailure::Message(
        Textf("The stored access token is not valid. Use '%s' to log in again.", {CommandColor("halcyra login")}));
  }
  return std::move(*host);
}

// The sub-command a command line names; nullptr for a command without sub-commands. A wrong
// argument count shows the usage line that applies.
const SubCommand* pickSubCommand(const CommandEntry& entry, const Args& args) {
  if (args.size() < entry.minWords) throw IncorrectUsage(entry.usage);
  if (entry.subcommands.empty()) return nullptr;
  const SubCommand* sub = entry.subcommandFor(args);
  if (!sub) throw IncorrectUsage(entry.usage);
  if (!sub->accepts(args.size())) throw IncorrectUsage(sub->usage);
  return sub;
}

// What the user sees of a failed command; returns its exit status.
int report(UI& ui, const CommandFailure& failure) {
  try {
    if (failure.leadsWithFailed()) ui.Say(FailureColor("FAILED"));
    if (failure.hasMessage()) WriteStdout(failure.message() + "\n");
  } catch (const CommandFailure&) {
    // Standard output failed while the failure was printed: outputChecked says so.
  } catch (const std::bad_alloc&) {
    // Memory ran out again while the failure was printed: the status still tells it.
  }
  return failure.status();
}

// A command whose output could not be written fails whatever else it did, with the reason on
// standard error.
int outputChecked(int status) {
  MaybeError failed = StdoutWriteError();
  if (!failed) return status;
  WriteStderr(failed->message + "\n");
  return status != 0 ? status : 1;
}

constexpr const char* kNoHome =
    "No home directory is known: HOME is not set. Set HOME to your home directory and try again.";

}  // namespace

PluginMetadata QcPlugin::GetMetadata() const { return Metadata(); }

int QcPlugin::Run(PluginContext& context, const std::vector<std::string>& commandLine) {
  // With QC_KEEP_CONNECTIONS, requests go through the user's connection agent where one runs;
  // one is started once the command's output is written, when a request found none.
  std::optional<AgentForwarder> agent;
  if (const auto keepFor = KeepConnectionsSetting()) agent.emplace(*keepFor);
  const auto startAgent = [&](int status) {
    if (agent) agent->StartIfMissing();
    return status;
  };
  // Outlives the command's failure report: connections opened for nothing close after it.
  ServiceConnections connections;
  if (agent) connections.SetForwarder(&*agent);
  // Joined when the run ends, whatever the command did with the libraries.
  std::optional<LibraryPreload> preload;
  // The newer-build check of a command that has one; told before any failure is reported.
  std::optional<NewestBuildFetch> newestBuild;
  const auto tellNewestBuild = [&] {
    if (!newestBuild) return;
    try {
      newestBuild->Finish(GetMetadata().Version, ui_, trace_);
    } catch (const CommandFailure&) {
      // Standard output failed: outputChecked says so.
    } catch (const std::bad_alloc&) {
      // Memory has run out: the failure being reported matters more than the notice.
    }
  };
  try {
    // Every command keeps its files under the home directory; without one it would fall back
    // on the working folder.
    if (UserHomeDir().empty()) throw CommandFailure::Failed(kNoHome);
    Args args = commandLine;
    // The verbose switch counts only right after the command word, and is taken out of the
    // command line here, before anything looks at it. It traces this run from here on, the
    // version check included, as HALCYRA_TRACE=true would.
    const bool verbose = args.size() >= 2 && (args[1] == "-v" || args[1] == "--verbose");
    if (verbose) {
      args.erase(args.begin() + 1);
      StartStandardErrorTrace();
    }
    // A command that will talk to the service loads the HTTPS libraries from here on, on a
    // thread of their own: beside "cf -v", or, when its answer is remembered, beside the
    // command's own first steps. While "cf -v" runs it also opens the connections of its
    // first requests, so the network's round trips overlap the check instead of following it.
    // When a connection agent runs, nothing is loaded ahead: the agent makes the requests, and
    // the command would otherwise wait at its end for libraries it never used. A request the
    // agent does not take loads them when it goes direct.
    const bool loadsLibraries = !args.empty() && CommandFor(args[0]).needs.serviceLibraries;
    if (loadsLibraries && !(agent && agent->AnyRunning())) preload.emplace();
    const auto meanwhile = [&] { OpenExpectedConnections(CommandFor(args[0]), args, connections, trace_); };
    CheckCfVersion(trace_, loadsLibraries ? meanwhile : std::function<void()>());
    if (args.empty()) {
      throw CommandFailure::Message(Textf("No command given. Use '%s' to see the available commands.",
                                          {CommandColor(std::string(kCommandPrefix) + " help")}));
    }
    // The programs the command starts trace too. The environment changes only once the
    // libraries, whose start-up code reads it, have loaded.
    if (verbose) {
      preload.reset();
      SetEnvironmentVariable("HALCYRA_TRACE", "true");
    }

    const CommandEntry& entry = CommandFor(args[0]);
    CommandContext ctx{entry, args, ui_, trace_, context, GetMetadata(), {}, nullptr, &connections, {}};
    std::optional<ServiceClient> service;
    if (entry.needs.login) {
      PanicOnNoEndpoint(context, ui_);
      PanicOnNotLoggedIn(context, ui_);
      ctx.host = readHostValues(context);
      // An address that cannot be used never becomes a path: every request is refused instead.
      const std::string certDir = ctx.host.serviceRefusal ? "" : CertDirectory(ctx.host.service);
      service.emplace(certDir, trace_, &connections, ctx.host.serviceRefusal);
      ctx.service = &*service;
    }
    const SubCommand* sub = pickSubCommand(entry, args);
    if (entry.needs.newestBuild) {
      // With connections kept, the agent's kept answer is taken when it has one.
      KeptNewestBuild kept;
      if (agent) kept = {RecallNewestBuild, KeepNewestBuild};
      newestBuild.emplace(std::move(kept));  // "curl" starts now
      ctx.finishNewestBuild = [&] { newestBuild->Finish(ctx.metadata.Version, ui_, trace_); };
      if (!entry.needs.newestBuildLate) ctx.finishNewestBuild();
    }
    if (sub) RunSubCommand(ctx, *sub);
    else entry.handler(ctx);
  } catch (const CommandFailure& failure) {
    tellNewestBuild();
    return startAgent(outputChecked(report(ui_, failure)));
  } catch (const std::bad_alloc&) {
    // What the command held is let go of by now: the report has the memory it needs.
    tellNewestBuild();
    return startAgent(outputChecked(report(ui_, CommandFailure::OutOfMemory())));
  } catch (const std::exception& failure) {
    tellNewestBuild();
    return startAgent(outputChecked(report(ui_, CommandFailure::Message(failure.what()))));
  }
  (void)trace_.Close();
  return startAgent(outputChecked(0));
}

}  // namespace qc
