// The Cloud Foundry CLI check run before every command, the newest-build check against the
// published version file, and the update instructions.
#include "plugin/version_check.h"

#include <array>
#include <chrono>
#include <limits>

#include "build_settings.h"
#include "config/locations.h"
#include "plugin/cf_check_record.h"
#include "support/failure.h"
#include "support/process.h"
#include "support/text_forms.h"
#include "transport/time_limits.h"
#include "terminal/color.h"

namespace qc {
namespace {

constexpr std::array<int64_t, 3> kMinCfVersion = {6, 11, 2};
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
// A version file holds one build number; far more than that is not one.
constexpr size_t kVersionFileLimit = 4096;
// "cf -v" prints one short line; this much leaves room for warnings around it, and a program
// that writes more is not the Cloud Foundry CLI answering a version question.
constexpr size_t kCfVersionOutputLimit = 64 * 1024;
constexpr std::string_view kVersionMarker = "version ";
constexpr std::string_view kCfCheckTitle = "CF version check";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "A.B.C" (missing parts count as 0) at the start of `text`; nothing when no digit leads.
std::optional<std::array<int64_t, 3>> leadingVersion(std::string_view text) {
  if (text.empty() || !isDigit(text.front())) return std::nullopt;
  std::array<int64_t, 3> parts{};
  size_t pos = 0;
  for (size_t part = 0; part < parts.size(); ++part) {
    if (pos >= text.size() || !isDigit(text[pos])) break;
    int64_t value = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
      int digit = text[pos] - '0';
      value = value > (kInt64Max - digit) / 10 ? kInt64Max : value * 10 + digit;
    }
    parts[part] = value;
    if (pos + 1 < text.size() && text[pos] == '.' && isDigit(text[pos + 1])) ++pos;
    else break;
  }
  return parts;
}

}  // namespace

bool CfVersionAccepted(std::string_view cfOutput) {
  const std::string_view marker = kVersionMarker;
  for (size_t at = cfOutput.find(marker); at != std::string_view::npos; at = cfOutput.find(marker, at + 1)) {
    if (auto version = leadingVersion(cfOutput.substr(at + marker.size()))) return *version >= kMinCfVersion;
  }
  return false;
}

void CheckCfVersion(Printer& trace, const std::function<void()>& meanwhile) {
  Result<std::string> cf = LookPath("cf");
  if (cf.error) throw CommandFailure::Failed(cf.error->message);
  // The identity is taken before "cf -v" runs: a "cf" replaced while it runs leaves a record
  // that names the old file, which the next command does not find.
  const std::string cacheDir = PluginCacheDir();
  const std::optional<FileIdentity> identity = IdentifyFile(cf.value);
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A record counts only from a file that no one but the user can have put there (a link, a
  // FIFO, someone else's file or directory is no record), and it is never read beyond the size a
  // record can have.
  const OwnedFileRead record = cacheDir.empty() ? OwnedFileRead{} : ReadCfCheckRecord(cacheDir);
  const CfCheckVerdict verdict = JudgeCfCheckRecord(record.content, cf.value, identity, now);
  if (verdict == CfCheckVerdict::Remembered) {
    TraceLine(trace, kCfCheckTitle, {"taken from the record", CfCheckRecordPath(cacheDir)});
    return;
  }
  std::string why = CfCheckVerdictText(verdict);
  if (verdict == CfCheckVerdict::NoRecord && !record.refusal.empty()) why += ": " + record.refusal;
  TraceLine(trace, kCfCheckTitle, {"run", cf.value, "(" + why + ")"});
  ProcessOptions options;
  options.in = StreamMode::Discard;
  options.out = StreamMode::Capture;
  options.err = StreamMode::Capture;
  options.whileRunning = meanwhile;
  options.captureLimit = kCfVersionOutputLimit;
  options.timeLimit = CurrentTimeLimits().cfCheck;
  // A failed start or exit status says nothing by itself: only the printed version counts. A
  // "cf" that writes beyond the limit or outlives its time was ended, so what it wrote is no
  // answer either: it counts as a "cf" that could not be run.
  ProcessResult result = RunProcess({cf.value, "-v"}, options);
  const bool answered = !result.outputCut && !result.timedOut;
  if (answered && CfVersionAccepted(result.output)) {
    if (cacheDir.empty() || !identity) return;
    const CfCheckRecord passed{cf.value, *identity, CfAnswerLine(result.output, kVersionMarker), now};
    // Without a record the next command only runs the check again: not a failure of this one.
    if (MaybeError err = WriteCfCheckRecord(cacheDir, passed)) {
      TraceLine(trace, kCfCheckTitle, {"passed, not remembered:", err->message});
    } else {
      TraceLine(trace, kCfCheckTitle, {"passed, remembered in", CfCheckRecordPath(cacheDir)});
    }
    return;
  }
  throw CommandFailure::Failed(
      Textf("Cloud Foundry CLI version %s.%s.%s or later is required for the Qel Containers plug-in.Upgrade your "
            "Cloud Foundry CLI installation to continue.",
            {kMinCfVersion[0], kMinCfVersion[1], kMinCfVersion[2]}));
}

bool IsNewVersion(const VersionType& running, int64_t reqMajor, int64_t reqMinor, int64_t reqBuild, UI& ui) {
  bool current = running.Major >= reqMajor && running.Minor >= reqMinor && running.Build >= reqBuild;
  if (!current) {
    ui.Prompt(Textf("You are using version %s.%s.%s of the Qel Containers plug-in.",
                    {running.Major, running.Minor, running.Build}));
  }
  return current;
}

std::string VersionFileBuildText(std::string_view body) {
  size_t first = body.find_first_not_of('\n');
  if (first == std::string_view::npos) return "";
  size_t last = body.find_last_not_of('\n');
  return std::string(body.substr(first, last - first + 1));
}

int64_t ParseBuildNumber(std::string_view buildText) { return BuildNumberOf(buildText).value_or(0); }

std::optional<int64_t> BuildNumberOf(std::string_view buildText) {
  std::string_view digits = buildText;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  // Accumulated towards the sign so the smallest value is reachable; saturates at both ends.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  for (char c : digits) {
    if (!isDigit(c)) return std::nullopt;
    int digit = c - '0';
    if (negative) value = value < (kMin + digit) / 10 ? kMin : value * 10 - digit;
    else value = value > (kInt64Max - digit) / 10 ? kInt64Max : value * 10 + digit;
  }
  return value;
}

namespace {

// What "curl" brought of the version file: its text, or why there is no usable answer.
struct VersionFile {
  std::string body;
  std::string failure;  // empty when `body` is the file's text
};

// Why curl failed, in words, for the exit statuses a user meets offline or behind a proxy.
std::string curlFailure(int status) {
  const char* reason = nullptr;
  switch (status) {
    case 5:
      reason = "the proxy's name could not be resolved";
      break;
    case 6:
      reason = "the host name could not be resolved";
      break;
    case 7:
      reason = "no connection could be made";
      break;
    case 22:
      reason = "the server answered with an error status";
      break;
    case 28:
      reason = "the transfer timed out";
      break;
    case 35:
      reason = "the TLS handshake failed";
      break;
    case 60:
      reason = "the server's certificate is not trusted";
      break;
    default:
      break;
  }
  std::string text = Textf("curl ended with exit status %d", {status});
  return reason ? text + " (" + reason + ")" : text;
}

VersionFile fetchVersionFile() {
  ProcessOptions options;
  options.in = StreamMode::Discard;
  options.out = StreamMode::Capture;
  options.err = StreamMode::Discard;
  options.captureLimit = kVersionFileLimit;
  // A fetch that hangs (a host that never answers) is ended: curl's own limits are minutes.
  options.timeLimit = CurrentTimeLimits().versionFetch;
  ProcessResult fetched = RunProcess({"curl", settings::kVersionFileUrl}, options);
  // No curl, no network, an error page, no answer in time or anything longer than a version
  // file are no answer.
  if (!fetched.started) return {"", "curl could not be run: " + fetched.startError};
  if (fetched.timedOut) {
    return {"", Textf("curl got no answer within %s", {DurationText(*options.timeLimit)})};
  }
  if (fetched.outputCut)
    return {"", Textf("the version file is larger than %d bytes", {static_cast<int>(kVersionFileLimit)})};
  if (fetched.exitStatus != 0) return {"", curlFailure(fetched.exitStatus)};
  return {std::move(fetched.output), ""};
}

// The build of a fetched version file: its text as the file gives it and its number, when it
// holds one. Both are traced (the number as 0 when there is none).
struct FileBuild {
  std::string text;
  std::optional<int64_t> number;
};

FileBuild tracedBuild(const VersionFile& file, Printer& trace) {
  FileBuild build{VersionFileBuildText(file.body), std::nullopt};
  TraceLine(trace, "Build Num(str)", {build.text});
  if (file.failure.empty()) build.number = BuildNumberOf(build.text);
  TraceLine(trace, "Build Num(int)", {static_cast<long long>(build.number.value_or(0))});
  return build;
}

// Compares the build's number with the running version and tells the user of a newer build;
// true when the plug-in is current. The notice names the build as the file wrote it ("+501",
// a number beyond 64 bits): only the comparison uses the number.
bool compareBuild(int64_t number, const std::string& text, const VersionType& running, UI& ui) {
  // The version file holds a build number alone: the build it names is one of this major and
  // minor version.
  if (IsNewVersion(running, settings::kVersionMajor, settings::kVersionMinor, number, ui)) return true;
  ui.Prompt(Textf(
      "Version %s.%s.%s of the plug-in is available for you to install.\nRun \"%s update\" command to update your "
      "plug-in to the current version.\nYou can review the documentation to see the changes that are included in "
      "the new version.",
      {settings::kVersionMajor, settings::kVersionMinor, text, "halcyra qc"}));
  ui.Say(std::string(settings::kVersionDocUrl) + "\n");
  return false;
}

constexpr const char* kNotFound = "The latest version of the plug-in could not be found";
// A file text this short is shown when it holds no build number; a longer one is no version file.
constexpr size_t kShownFileText = 64;

}  // namespace

bool NewestBuildCheck(const VersionType& running, UI& ui, Printer& trace) {
  const VersionFile file = fetchVersionFile();
  const FileBuild build = tracedBuild(file, trace);
  if (!file.failure.empty()) throw CommandFailure::Failed(Textf("%s: %s.", {kNotFound, file.failure}));
  if (!build.number) {
    if (file.body.empty() || file.body.size() > kShownFileText) {
      throw CommandFailure::Failed(Textf("%s: the version file holds no build number.", {kNotFound}));
    }
    throw CommandFailure::Failed(Textf("%s: the version file holds no build number: %q.", {kNotFound, file.body}));
  }
  return compareBuild(*build.number, build.text, running, ui);
}

NewestBuildFetch::NewestBuildFetch(KeptNewestBuild kept) : kept_(std::move(kept)) {
  thread_ = std::thread([this] {
    if (kept_.recall) {
      if (std::optional<std::string> body = kept_.recall()) {
        body_ = std::move(*body);
        recalled_ = true;
        return;
      }
    }
    VersionFile file = fetchVersionFile();
    body_ = std::move(file.body);
    failure_ = std::move(file.failure);
    // Only an answer that names a build is kept: no answer is asked for again next time.
    if (kept_.keep && failure_.empty() && BuildNumberOf(VersionFileBuildText(body_))) kept_.keep(body_);
  });
}

NewestBuildFetch::~NewestBuildFetch() {
  if (thread_.joinable()) thread_.join();
}

bool NewestBuildFetch::Finish(const VersionType& running, UI& ui, Printer& trace) {
  if (current_) return *current_;
  if (thread_.joinable()) thread_.join();
  current_ = true;  // a failure to tell the user below is not told twice
  if (recalled_) TraceLine(trace, "Build Num(source)", {"the answer kept by the connection agent"});
  // No answer and no build number count as current: this check never holds a command up.
  const FileBuild build = tracedBuild({body_, failure_}, trace);
  if (build.number) current_ = compareBuild(*build.number, build.text, running, ui);
  return *current_;
}

}  // namespace qc
