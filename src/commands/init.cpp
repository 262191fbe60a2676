// init: fetch and store the client certificates, write the Docker wrapper, record the
// registry host, log the local Docker CLI in to the registry and print how to use Docker with
// the service.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/service_call.h"
#include "files/file_set.h"
#include "config/locations.h"
#include "files/path_join.h"
#include "docker/docker_cli.h"
#include "docker/shell_instructions.h"
#include "plugin/plugin_settings.h"
#include "service/address.h"
#include "commands/cert_store.h"
#include "service/cert_set.h"
#include "support/failure.h"
#include "support/json.h"
#include "support/options.h"
#include "support/text_forms.h"
#include "terminal/color.h"
#include "terminal/console.h"
#include "terminal/service_text.h"

namespace qc {
namespace {

constexpr const char* kDaemonWarning =
    "Your system was authenticated with the Qel Containers API,\nhowever the local Docker daemon is not reachable "
    "to authenticate it\nwith the Qel Containers registry. You can still run Qel Containers\non the cloud but will "
    "not be able to push or pull images.";

constexpr const char* kLoginFailed =
    "The attempt to authenticate with the Qel Containers registry at host name %s failed.\n**** %v\n****%s\n\nThe "
    "Docker local daemon might not be running. You can still run Qel Containers on the cloud.";

// Until the service names its registry: the service host with its leading "containers-api."
// label replaced by "registry.", or "registry." in front of any other host.
std::string provisionalRegistryHost(const std::string& host) {
  const std::string prefix = "containers-api.";
  if (host.starts_with(prefix)) return "registry." + host.substr(prefix.size());
  return "registry." + host;
}

// Ends the command when the settings did not reach the disk.
void storeSettings(CommandContext& ctx, const std::string& regHost) {
  if (MaybeError err = StoreSettings(ctx.plugin.PluginConfig(), regHost)) throw CommandFailure::Failed(err->message);
}

// The certificate refresh: the user has no client certificate yet, so the server is checked
// against the trusted roots, and the environment's proxies apply like for any public site.
ServiceCall refreshCall(const HostValues& host, const std::string& url) {
  ServiceCall call;
  call.method = "PUT";
  call.url = url + "/v2/tlskey/refresh";
  call.headers = {{"X-Auth-Token", host.token}, {"X-Auth-Project-Id", host.spaceId}};
  call.secretHeaders = {"X-Auth-Token"};
  return call;
}

HttpResponse refreshCertificates(const CommandContext& ctx, const ServiceClient& client, const std::string& url) {
  FlushStdout();  // the progress line is seen while the request waits; unwritable output ends init here
  Result<HttpResponse> sent = client.SendWithTrustedRoots(refreshCall(ctx.host, url));
  if (sent.error) throw CommandFailure::Failed(sent.error->message);
  return std::move(sent.value);
}

CommandFailure refreshFailure(const HttpResponse& response) {
  if (response.code == 401) {
    if (response.body.find("AUTH_WITH_NO_NAMESPACE") != std::string::npos) {
      return CommandFailure::Failed(Textf("The namespace must be set. Run \"%s\" to set the namespace.\n",
                                          {CommandColor(Textf("%s namespace set NAMESPACE", {kCommandPrefix}))}));
    }
    return CommandFailure::Failed(Textf("Your login state might have expired. Use \"%s\" to login again.\n\n%s\n",
                                        {CommandColor("halcyra login"), ServiceText(response.body)}));
  }
  return CommandFailure::Failed(
      Textf("The attempt to retrieve client certificates failed.\nUse \"%s\" to log in again, or try "
            "again later.\n\n%s\n",
            {CommandColor(Textf("%s login", {"halcyra"})), ServiceText(response.body)}));
}

// Logs the local Docker CLI in to the registry; ends the command when it refuses.
void registryLogin(const CommandContext& ctx, const std::string& regHost) {
  ctx.ui.Ok();
  WriteStdout("\nAuthenticating with registry at host name " + ServiceText(regHost) + "\n");
  FlushStdout();  // before Docker writes beside it; unwritable output ends init before the login
  DockerOutcome login = DockerLogin("bearer", ctx.host.token + "|" + ctx.host.orgId, regHost);
  if (!login.ok) throw CommandFailure::Failed(Textf(kLoginFailed, {ServiceText(regHost), login.error, login.output}));
  ctx.ui.Ok();
  ctx.ui.Say("Your container was authenticated with the Qel Containers registry.");
}

// The namespace request goes out with the set just stored, whose directory is named after the
// whole service address.
void showPrivateRepository(const CommandContext& ctx, const ServiceClient& client, const std::string& url,
                           const std::string& regHost) {
  ServiceCall call;
  call.url = url;
  call.headers = LoginHeaders(ctx);
  call.secretHeaders = {"X-Auth-Token"};
  FlushStdout();
  Result<HttpResponse> sent = client.Send(call);
  if (sent.error) throw CommandFailure::Failed(sent.error->message);
  if (sent.value.code != 200) return;
  std::optional<json::SortedJson> reply = json::Parse(sent.value.body);
  const std::string ns = reply ? json::GetString(*reply, "namespace") : "";
  ctx.ui.Prompt(Textf("Your private Halcyra repository is URL: %s/%s", {ServiceText(regHost), ServiceText(ns)}));
}

// The address init works with: the host flag's, else the service address, each checked before
// it becomes a URL, a directory name or the Docker host.
ServiceAddress initAddress(const CommandContext& ctx, const std::string& hostFlag) {
  if (hostFlag.empty() && ctx.host.serviceRefusal) throw CommandFailure::Failed(ctx.host.serviceRefusal->message);
  Result<ServiceAddress> checked = CheckGivenAddress(hostFlag.empty() ? ctx.host.service : hostFlag);
  if (checked.error) throw CommandFailure::Failed(checked.error->message);
  return checked.value;
}

std::string instructions(const std::string& host, const std::string& port, const std::string& certDir) {
  std::string text = "\nYou can choose from two ways to use the Docker CLI with Qel Containers:\n";
  text += Textf(
      "\nOption 1: This option allows you to use \"%s\" for managing containers on Qel Containers while still "
      "using the Docker CLI directly to manage your local Docker host.\n\tUse this Cloud Foundry Qel Containers "
      "plug-in without affecting the local Docker environment:\n",
      {CommandColor(kCommandPrefix)});
  text += "\n\tExample Usage:";
  text += Textf("\n\t%s ps", {kCommandPrefix});
  text += Textf("\n\t%s images\n", {kCommandPrefix});
  text +=
      "\nOption 2: Use the Docker CLI directly. In this shell, override the local Docker environment to connect to "
      "Qel Containers by setting these variables. Copy and paste the following commands:\n\tNote: Only Docker "
      "commands followed by (Docker) are supported with this option.\n";
  text += DockerEnvironmentBlock(host, port, certDir);
  text += "\n\tExample Usage:";
  text += "\n\tdocker ps";
  text += "\n\tdocker images\n";
  text += "\n";
  return text;
}

void init(CommandContext& ctx) {
  OptionSet flags("plugin_command");
  std::string hostFlag;
  flags.String(&hostFlag, "host", "", "VANTOAPI_HOST");
  flags.Parse(Args(ctx.args.begin() + std::min<size_t>(1, ctx.args.size()), ctx.args.end()));

  const std::string base = hostFlag.empty() ? ctx.host.service : hostFlag;
  const BaseAddress parsed = ParseBaseAddress(base);
  TraceLine(ctx.trace, "host_flag", {hostFlag});
  TraceLine(ctx.trace, "parsed_url", {parsed.url});
  TraceLine(ctx.trace, "parsed_host", {parsed.host});
  TraceLine(ctx.trace, "parsed_port", {parsed.port});
  const ServiceAddress address = initAddress(ctx, hostFlag);
  const std::string& host = address.host;
  const std::string port = address.port.empty() ? kApiPort : address.port;
  // The set is stored under the whole base address, a port included, and every request of
  // init uses that set.
  const std::string certDir = CertDirectory(address.url);
  // The set init stores is the service's newest: its dates are not held against the local clock.
  const ServiceClient client(certDir, ctx.trace, ctx.connections, std::nullopt, CertificateDates::kNotChecked);

  const std::string provisional = provisionalRegistryHost(host);
  TraceLine(ctx.trace, "parsed_registry", {provisional});
  // Only a successful refresh names the registry: the provisional host is stored only where
  // none is stored yet, so a failed init never replaces the one an earlier init stored.
  const std::optional<std::string> stored = StoredRegistryHost(ctx.plugin.PluginConfig());
  storeSettings(ctx, stored && !stored->empty() ? *stored : provisional);

  ctx.ui.Say("Client certificates are being retrieved from Qel Containers...");
  HttpResponse refresh = refreshCertificates(ctx, client, address.url);
  if (refresh.code != 201) throw refreshFailure(refresh);
  TraceLine(ctx.trace, "Response Body", {MaskedCertReply(refresh.body)});

  const StoredCerts certs = StoreReceivedCerts(refresh.body, certDir, ctx.ui);
  ctx.ui.Ok();
  ctx.ui.Say("Client certificates were retrieved.\n");

  const DockerTarget target{certs.caPath, certs.certPath, certs.keyPath, host, port};
  const std::string wrapperPath = DockerHome() + kPathSeparator + WrapperScriptName();
  if (MaybeError err = ReplaceFiles({FileContent{wrapperPath, WrapperScript(target), WrapperScriptMode(), true}})) {
    throw CommandFailure::Failed(err->message);
  }

  ctx.ui.Say("Checking local Docker configuration...");
  FlushStdout();
  if (DockerDaemonReachable()) {
    registryLogin(ctx, certs.regHost);
    showPrivateRepository(ctx, client, Textf("https://%s:%s/%s/registry/namespaces", {host, port, kApiVersion}),
                          certs.regHost);
  } else {
    ctx.ui.Warn(kDaemonWarning);
  }

  TraceLine(ctx.trace, "cf_api", {ctx.host.cfApi});
  TraceLine(ctx.trace, "host", {host});
  TraceLine(ctx.trace, "reg_host", {certs.regHost});
  storeSettings(ctx, certs.regHost);

  WriteStdout(instructions(host, port, certDir));
  FlushStdout();

  DockerOutcome dockerCheck = DockerCheck(target);
  if (!dockerCheck.ok) throw CommandFailure::Failed(dockerCheck.error);
}

// The refresh of a plain "init" (no options), which goes to the service of the login.
std::vector<ExpectedCall> initCalls(const Args& args, const HostValues& host) {
  if (args.size() != 1) return {};
  Result<ServiceAddress> address = CheckGivenAddress(host.service);
  if (address.error) return {};
  return {{refreshCall(host, address.value.url), true}};
}

}  // namespace

extern const CommandEntry kInitCommand = {
    .word = "init",
    .description = "Initialize Qel Containers CLI",
    .usage = "halcyra qc init",
    .help = {.entry = "init", .text = "Initialize Qel Containers CLI.", .position = 60},
    .needs = {.newestBuild = true, .serviceLibraries = true},
    .handler = init,
    .expectedCalls = initCalls,
};

}  // namespace qc
