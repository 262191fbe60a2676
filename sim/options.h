// Command-line options of qc-sim.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qc::sim {

struct Limits {
  long containers = 10;
  long floating_ips = 2;
  long memory_MB = 4096;
  long vcpu = 64;
};

struct Options {
  std::string listen = "127.0.0.1";
  int apiPort = 8443;
  int refreshPort = 443;
  int adminPort = 8444;      // plain HTTP, loopback only; 0 turns the admin interface off
  std::string stallAddress;  // a listener there on the API port whose connections never stand
  std::string stateDir;      // CA and server certificate; default $XDG_CACHE_HOME/qc-sim or ~/.cache/qc-sim
  std::string token;         // accepted access token; empty: any non-empty token
  std::string regHost = "registry.sim.local";
  std::string namespaceAll;       // namespace preset for every space
  bool noNamespace = false;       // refresh always answers AUTH_WITH_NO_NAMESPACE
  bool requireNamespace = false;  // refresh refuses spaces without a namespace
  bool quiet = false;             // no request lines on standard error
  bool exitWithParent = false;    // stop when the starting process goes away (test harnesses)
  Limits limits;
  std::vector<std::string> faults;  // JSON fault rules, as for POST /admin/faults
  int threads = 16;
  int keepAliveSeconds = 2;      // an idle kept connection is closed after this long
  int keepAliveRequests = 5;     // a kept connection is closed after this many requests
  long maxBuildContextMB = 512;  // a larger build context is refused
};

// Parses argv; on an error, --help or --version returns the text to print and the exit status.
struct ParseOutcome {
  std::optional<Options> options;
  std::string message;
  int status = 0;
};
ParseOutcome ParseOptions(int argc, char** argv);

std::string UsageText();

}  // namespace qc::sim
