/*
 * Turns the command line into an Options value, or into a text and exit status when there is
 * nothing to run. One table holds a row per option with its name, argument word, help and a
 * function that stores the value; ParseOptions walks argv against it and UsageText prints it, so
 * the two agree. The small factories before the table build most of those functions from a pointer
 * to the field. --help and --version stand outside the table and are handled by hand in both
 * places.
 */
#include "options.h"

#include <cstdlib>
#include <functional>
#include <map>

#include "build_settings.h"

namespace qc::sim {
namespace {

struct OptionSpec {
  std::string name;
  std::string arg;  // empty: a switch
  std::string help;
  std::function<bool(Options&, const std::string&)> apply;
};

// The whole text must be a number: strtol stops at the first character it can't use, so 12x leaves
// end at x and is refused. A number too large for long comes back as LONG_MAX, above the max each
// caller passes. out is written only on success.
bool toInt(const std::string& text, long min, long max, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

// A whole number from `min` to `max` into an int field.
std::function<bool(Options&, const std::string&)> number(int Options::*field, long min, long max) {
  // The range is checked before the cast, so max has to fit in an int.
  return [field, min, max](Options& o, const std::string& v) {
    long n;
    if (!toInt(v, min, max, n)) return false;
    o.*field = static_cast<int>(n);
    return true;
  };
}

std::function<bool(Options&, const std::string&)> port(int Options::*field) { return number(field, 0, 65535); }

// Writes into o.limits through the field pointer. -1 is the lowest value taken and means no limit:
// requestIp, for one, skips its quota check for a negative limit.
std::function<bool(Options&, const std::string&)> limit(long Limits::*field) {
  return [field](Options& o, const std::string& v) { return toInt(v, -1, 1L << 40, o.limits.*field); };
}

std::function<bool(Options&, const std::string&)> text(std::string Options::*field) {
  return [field](Options& o, const std::string& v) {
    o.*field = v;
    return true;
  };
}

std::function<bool(Options&, const std::string&)> flag(bool Options::*field) {
  return [field](Options& o, const std::string&) {
    o.*field = true;
    return true;
  };
}

const std::vector<OptionSpec>& specs() {
  // Built once, on the first call, and never changed, so ParseOptions can hold a pointer to a row.
  // The row order is the order of the help text.
  static const std::vector<OptionSpec> table = {
      {"--listen", "ADDR", "address to listen on (default 127.0.0.1)", text(&Options::listen)},
      {"--api-port", "PORT", "service API and Docker API, client certificate required (default 8443)",
       port(&Options::apiPort)},
      {"--refresh-port", "PORT", "certificate refresh, server TLS only (default 443)", port(&Options::refreshPort)},
      {"--admin-port", "PORT", "plain-HTTP admin interface on 127.0.0.1, 0 to disable (default 8444)",
       port(&Options::adminPort)},
      {"--stall-address", "ADDR",
       "also listen on ADDR at the API port without ever accepting: connections there never stand",
       text(&Options::stallAddress)},
      {"--state-dir", "DIR", "where the CA and server certificate are kept (default $XDG_CACHE_HOME/qc-sim)",
       text(&Options::stateDir)},
      {"--token", "TOKEN", "the one accepted access token (default: any non-empty token)", text(&Options::token)},
      {"--reg-host", "HOST", "registry host handed out by the refresh (default registry.sim.local)",
       text(&Options::regHost)},
      {"--namespace", "NAME", "registry namespace preset for every space", text(&Options::namespaceAll)},
      {"--no-namespace", "", "refresh always answers 401 AUTH_WITH_NO_NAMESPACE", flag(&Options::noNamespace)},
      {"--require-namespace", "", "refresh answers 401 AUTH_WITH_NO_NAMESPACE for a space without namespace",
       flag(&Options::requireNamespace)},
      {"--limit-containers", "N", "containers limit per space, -1 unlimited (default 10)", limit(&Limits::containers)},
      {"--limit-floating-ips", "N", "public IP limit per space (default 2)", limit(&Limits::floating_ips)},
      {"--limit-memory", "MB", "memory limit per space (default 4096)", limit(&Limits::memory_MB)},
      {"--limit-vcpu", "N", "virtual CPU limit per space (default 64)", limit(&Limits::vcpu)},
      {"--fault", "JSON", "install a fault at start, as POST /admin/faults takes it (repeatable)",
       [](Options& o, const std::string& v) {
         // Appended, so each --fault adds one; the JSON is kept as text and not checked here.
         o.faults.push_back(v);
         return true;
       }},
      {"--threads", "N", "worker threads per port (default 16)", number(&Options::threads, 1, 256)},
      {"--keep-alive", "SECONDS", "close a kept connection idle this long (default 2)",
       number(&Options::keepAliveSeconds, 1, 3600)},
      {"--keep-alive-requests", "N", "close a kept connection after this many requests (default 5)",
       number(&Options::keepAliveRequests, 1, 100000)},
      {"--max-build-context", "MB", "largest build context accepted, in MiB (default 512)",
       [](Options& o, const std::string& v) { return toInt(v, 1, 1L << 20, o.maxBuildContextMB); }},
      {"--quiet", "", "no request lines on standard error", flag(&Options::quiet)},
      {"--exit-with-parent", "", "stop when the process that started qc-sim ends", flag(&Options::exitWithParent)},
  };
  return table;
}

// A variable that is set but empty counts as not set. With neither variable the result is
// ./.cache/qc-sim, below the working directory.
std::string defaultStateDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/qc-sim";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.cache/qc-sim";
}

// The line that follows a wrong option: the short form of the call and where the options are.
constexpr const char* kUsageLine = "Usage: qc-sim [OPTION]...   (qc-sim --help lists the options)\n";

// One line naming what is wrong, then the usage line; status 2 as for every wrong call.
ParseOutcome wrongCall(const std::string& problem) {
  return {std::nullopt, "qc-sim: " + problem + "\n" + kUsageLine, 2};
}

}  // namespace

std::string UsageText() {
  std::string out = "Usage: qc-sim [OPTION]...\n\nA local simulator of the Qel Containers service.\n\nOptions:\n";
  for (const auto& s : specs()) {
    std::string left = "  " + s.name + (s.arg.empty() ? "" : " " + s.arg);
    // Pads to 30 characters, so that with the space added next the help starts at the same column
    // as in the two fixed lines below. A longer left part is not cut.
    if (left.size() < 30) left.resize(30, ' ');
    out += left + " " + s.help + "\n";
  }
  out += "  --version                    the version of qc-sim\n";
  out += "  --help                       this text\n";
  return out;
}

ParseOutcome ParseOptions(int argc, char** argv) {
  Options opts;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i], value;
    bool attached = false;
    if (word == "--help" || word == "-h") return {std::nullopt, UsageText(), 0};
    if (word == "--version") return {std::nullopt, std::string("qc-sim ") + settings::kProjectVersion + "\n", 0};
    // Only the first = splits, so --token=a=b gives the value a=b. A word without the leading --
    // is not split and stays whole for the unknown-option message.
    if (auto eq = word.find('='); eq != std::string::npos && word.rfind("--", 0) == 0) {
      value = word.substr(eq + 1);
      word = word.substr(0, eq);
      attached = true;
    }
    const OptionSpec* option = nullptr;
    for (const auto& s : specs())
      if (s.name == word) option = &s;
    if (!option) return wrongCall("unknown option " + word);
    // The next word is taken as it is, even when it begins with --. An attached value, even an
    // empty one, leaves the next word alone.
    if (!option->arg.empty() && !attached) {
      if (i + 1 >= argc) return wrongCall("option " + word + " needs " + option->arg);
      value = argv[++i];
    }
    if (!option->apply(opts, value)) return wrongCall("invalid value for " + word + ": " + value);
  }
  // Filled in after the loop, so the environment is read only when no directory was given.
  if (opts.stateDir.empty()) opts.stateDir = defaultStateDir();
  return {opts, "", 0};
}

}  // namespace qc::sim
