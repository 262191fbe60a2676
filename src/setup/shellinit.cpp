// halcyra qc init: fetch and store the client certificates, write the Docker wrapper, record
// the registry host, log the local Docker CLI in to the registry and print how to use Docker
// with the service.
#include <string>

#include "core/multi_cmd.h"
#include "core/service_request.h"
#include "core/utils.h"
#include "setup/certs.h"
#include "setup/docker_cli.h"
#include "setup/file_set.h"
#include "setup/shell_instructions.h"
#include "support/json.h"
#include "support/options.h"
#include "support/text_forms.h"
#include "terminal/color.h"
#include "terminal/console.h"
#include "terminal/trace.h"
#include "terminal/ui.h"

namespace qc {
namespace {

// Shown in place of the login when the daemon cannot be reached. It is a warning only:
// certificates and wrapper are stored by then, and the command goes on to the instructions.
constexpr const char* kDaemonWarning =
    "Your system was authenticated with the Qel Containers API,\nhowever the local Docker daemon is not reachable "
    "to authenticate it\nwith the Qel Containers registry. You can still run Qel Containers\non the cloud but will "
    "not be able to push or pull images.";

// registryLogin fills the three placeholders in this order: registry host, login error, output of
// the login.
constexpr const char* kLoginFailed =
    "The attempt to authenticate with the Qel Containers registry at host name %s failed.\n**** %v\n****%s\n\nThe "
    "Docker local daemon might not be running. You can still run Qel Containers on the cloud.";

// Until the service names its registry: the service host with its leading "containers-api."
// label replaced by "registry.", or "registry." in front of any other host.
std::string provisionalRegistryHost(const std::string& host) {
  // The trailing dot belongs to the prefix, so only a whole first label matches:
  // "containers-api.example.com" gives "registry.example.com", while "containers-api2.example.com"
  // gives "registry.containers-api2.example.com".
  const std::string prefix = "containers-api.";
  if (host.starts_with(prefix)) return "registry." + host.substr(prefix.size());
  return "registry." + host;
}

// The certificate refresh: the user has no client certificate yet, so the server is checked
// against the trusted roots, and the environment's proxies apply like for any public site.
HttpResponse refreshCertificates(const std::string& url, const std::string& tok, const std::string& space_id) {
  HttpRequest request;
  request.method = "PUT";
  request.url = url + "/v2/tlskey/refresh";
  request.headers = {{"X-Auth-Token", tok}, {"X-Auth-Project-Id", space_id}};
  // Takes effect because caPem stays empty; a CA set there would be the only one trusted.
  request.useSystemRoots = true;
  request.useEnvProxy = true;
  Result<HttpResponse> sent = SendHttp(request);
  // Covers exchanges that failed on the way. A reply with a refusing status is still returned, and
  // Shellinit judges it by its status line.
  check(sent.error);
  debugLog(debugValue, "Url", {request.url});
  debugLog(debugValue, "Request Header", {HeadersTrace(request.headers, {"X-Auth-Token"})});
  debugLog(debugValue, "Response Status", {sent.value.statusLine});
  // sent.value is a member, so a plain return would copy the whole reply; the move hands it over.
  return std::move(sent.value);
}

// Picks the advice that fits a refused refresh: a 401 is about the namespace or the login,
// anything else gets the general message with the reply body. The attribute holds only as long as
// StdUI().Failed does not return, since the function has no other way to end.
[[noreturn]] void failRefresh(const HttpResponse& response) {
  const std::string& status = response.statusLine;
  if (status.find("401") != std::string::npos) {
    // Tested before the general 401 advice, because logging in again would not set a namespace.
    if (response.body.find("AUTH_WITH_NO_NAMESPACE") != std::string::npos) {
      StdUI().Failed(textf("The namespace must be set. Run \"%s\" to set the namespace.\n",
                           {CommandColor(textf("%s namespace set NAMESPACE", {"halcyra qc"}))}));
    }
    StdUI().Failed(textf("Your login state might have expired. Use \"%s\" to login again.\n\n%s\n",
                         {CommandColor("halcyra login"), response.body}));
  }
  StdUI().Failed(textf("The attempt to retrieve client certificates failed.\nUse \"%s\" to log in again, or try "
                       "again later.\n\n%s\n",
                       {CommandColor(textf("%s login", {"halcyra"})), response.body}));
}

// Logs the local Docker CLI in to the registry; ends the command when it refuses.
void registryLogin(const std::string& tok, const std::string& org_id, const std::string& regHost) {
  // Closes the "Checking local Docker configuration..." step that Shellinit opened; the second Ok
  // below closes the login itself.
  StdUI().Ok();
  WriteStdout("\nAuthenticating with registry at host name " + regHost + "\n");
  // The token and org_id travel as one credential joined by a bar: "abc" and "42" give "abc|42".
  DockerOutcome login = DockerLogin("bearer", tok + "|" + org_id, regHost);
  if (!login.ok) StdUI().Failed(textf(kLoginFailed, {regHost, login.error, login.output}));
  StdUI().Ok();
  StdUI().Say("Your container was authenticated with the Qel Containers registry.");
}

// The namespace request goes out with the set just stored: its directory is named after the
// whole service address, a port included, where the URL's host alone would name another one.
void showPrivateRepository(const std::string& url, const std::string& certDir, const std::string& tok,
                           const std::string& space_id, const std::string& regHost) {
  debugLog(debugValue, "url", {url});
  HttpResponse response = RequestWithCertDir(certDir, url, "GET", tok, space_id);
  // The repository line is only information and the login has already succeeded, so any other
  // status skips it quietly instead of failing the command.
  if (response.statusLine.find("200") == std::string::npos) return;
  std::optional<json::SortedJson> reply = json::Parse(response.body);
  // A body that is not JSON leaves reply without a value, so it is tested before it is
  // dereferenced.
  const std::string ns = reply ? json::GetString(*reply, "namespace") : "";
  StdUI().Prompt(textf("Your private Halcyra repository is URL: %s/%s", {regHost, ns}));
}

// Only builds the text; Shellinit writes it out. Option 1 goes through the plug-in's own commands,
// option 2 through variables that redirect the plain Docker CLI.
std::string instructions(const std::string& host, const std::string& port, const std::string& certDir) {
  std::string text = "\nYou can choose from two ways to use the Docker CLI with Qel Containers:\n";
  text += textf(
      "\nOption 1: This option allows you to use \"%s\" for managing containers on Qel Containers while still "
      "using the Docker CLI directly to manage your local Docker host.\n\tUse this Cloud Foundry Qel Containers "
      "plug-in without affecting the local Docker environment:\n",
      {CommandColor("halcyra qc")});
  text += "\n\tExample Usage:";
  text += textf("\n\t%s ps", {"halcyra qc"});
  text += textf("\n\t%s images\n", {"halcyra qc"});
  text +=
      "\nOption 2: Use the Docker CLI directly. In this shell, override the local Docker environment to connect to "
      "Qel Containers by setting these variables. Copy and paste the following commands:\n\tNote: Only Docker "
      "commands followed by (Docker) are supported with this option.\n";
  // The one part that depends on the arguments; the rest of the text is fixed.
  text += DockerEnvironmentBlock(host, port, certDir);
  text += "\n\tExample Usage:";
  text += "\n\tdocker ps";
  text += "\n\tdocker images\n";
  text += "\n";
  return text;
}

}  // namespace

// Runs the whole set-up in an order later steps rely on: the refresh reply yields the certificate
// paths and the registry host, the paths go into the wrapper, and the registry host is needed for
// the login and the final configuration. A step that fails leaves what earlier steps stored in
// place.
void MultiCmd::Shellinit(const std::string& tok, const std::string& space_id, const std::string& org_id,
                         const std::string& /*email*/, const std::string& cf_api, const Args& args) {
  OptionSet flags("plugin_command");
  std::string hostFlag;
  flags.String(&hostFlag, "host", "", "VANTOAPI_HOST");
  // Skips the first two words and parses the rest. The min keeps the iterator in range: with one
  // argument it skips one and parses an empty list.
  flags.Parse(Args(args.begin() + std::min<size_t>(2, args.size()), args.end()));

  // The address as given, not just its host, is what getCerts and getCertHome both receive below;
  // they must get the same value to agree on the directory.
  const std::string base = hostFlag.empty() ? vantoHost : hostFlag;
  ParsedUrl parsed = urlParsing(base);
  debugLog(debugValue, "host_flag", {hostFlag});
  debugLog(debugValue, "parsed_url", {parsed.url});
  debugLog(debugValue, "parsed_host", {parsed.api});
  debugLog(debugValue, "parsed_port", {parsed.port});
  const std::string& host = parsed.api;
  const std::string port = parsed.port.empty() ? nginx_port : parsed.port;

  const std::string provisional = provisionalRegistryHost(host);
  debugLog(debugValue, "parsed_registry", {provisional});
  // Stored before the refresh, so a run that stops before the last setConfig leaves this derived
  // host in the configuration.
  check(setConfig(provisional));

  StdUI().Say("Client certificates are being retrieved from Qel Containers...");
  HttpResponse refresh = refreshCertificates(parsed.url, tok, space_id);
  // Only a 201 counts as success; even a 200 ends in failRefresh, so the code below can rely on a
  // reply that holds certificates.
  if (refresh.statusLine.find("201") == std::string::npos) failRefresh(refresh);
  debugLog(debugValue, "Response Body", {MaskedCertReply(refresh.body)});

  const StoredCerts certs = getCerts(refresh.body, base);
  const std::string certDir = getCertHome(base);
  StdUI().Ok();
  StdUI().Say("Client certificates were retrieved.\n");

  // Shared by the wrapper script and the closing DockerCheck, so the check tries the same files,
  // host and port that the wrapper was written with.
  const DockerTarget target{certs.caPath, certs.certPath, certs.keyPath, host, port};
  const std::string wrapperPath = getDockerHome() + "/" + WrapperScriptName();
  // Written before the daemon is probed, so the wrapper exists even when no local daemon runs.
  check(ReplaceFiles({FileContent{wrapperPath, WrapperScript(target), WrapperScriptMode(), true}}));

  StdUI().Say("Checking local Docker configuration...");
  if (DockerDaemonReachable()) {
    // A refused login ends the command here, before the final registry host is recorded and the
    // instructions are printed.
    registryLogin(tok, org_id, certs.regHost);
    showPrivateRepository(textf("https://%s:%s/%s/registry/namespaces", {host, port, Ver_Num}), certDir, tok,
                          space_id, certs.regHost);
  } else {
    StdUI().Warn(kDaemonWarning);
  }

  debugLog(debugValue, "cf_api", {cf_api});
  debugLog(debugValue, "host", {host});
  debugLog(debugValue, "reg_host", {certs.regHost});
  // Replaces the provisional host with the one taken from the service's reply, whether or not a
  // daemon was reachable.
  check(setConfig(certs.regHost));

  // Printed ahead of the check below, so the user has the instructions even if that check reports
  // an error.
  WriteStdout(instructions(host, port, certDir));

  DockerOutcome dockerCheck = DockerCheck(target);
  if (!dockerCheck.ok) check(Error(dockerCheck.error));
}

}  // namespace qc
