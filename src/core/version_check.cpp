// The Cloud Foundry CLI check run before every command, the newest-build check against the
// published version file, and the update instructions.
#include "core/version_check.h"

#include <array>
#include <limits>

#include "build_settings.h"
#include "core/multi_cmd.h"
#include "core/utils.h"
#include "support/process.h"
#include "support/text_forms.h"
#include "terminal/color.h"

namespace qc {
namespace {

// Arrays compare part by part from the left, so 7.0.0 passes although 0 is below 11. The failure
// text in versionCheck spells this version out too; change both together.
constexpr std::array<int64_t, 3> kMinCfVersion = {6, 11, 2};
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "A.B.C" (missing parts count as 0) at the start of `text`; nothing when no digit leads.
std::optional<std::array<int64_t, 3>> leadingVersion(std::string_view text) {
  if (text.empty() || !isDigit(text.front())) return std::nullopt;
  std::array<int64_t, 3> parts{};
  size_t pos = 0;
  for (size_t part = 0; part < parts.size(); ++part) {
    // Leaves the remaining parts at 0. The first part cannot stop here, since a leading digit was
    // checked above.
    if (pos >= text.size() || !isDigit(text[pos])) break;
    int64_t value = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
      int digit = text[pos] - '0';
      // The test comes before the multiplication, so the sum never overflows. With
      // 922337203685477580 so far, a 7 still fits exactly, while an 8 gives kInt64Max, and further
      // digits keep it there.
      value = value > (kInt64Max - digit) / 10 ? kInt64Max : value * 10 + digit;
    }
    parts[part] = value;
    // A dot counts only when a digit follows it: "7." reads as 7.0.0 and "6.11.beta" as 6.11.0. A
    // fourth part is ignored.
    if (pos + 1 < text.size() && text[pos] == '.' && isDigit(text[pos + 1])) ++pos;
    else break;
  }
  return parts;
}

}  // namespace

// The first "version " with a digit after it decides, and later ones are not looked at. "version
// 6.9.0" is refused because 9 is compared with 11 as a number, not as text.
bool cfVersionAccepted(std::string_view cfOutput) {
  constexpr std::string_view marker = "version ";
  for (size_t at = cfOutput.find(marker); at != std::string_view::npos; at = cfOutput.find(marker, at + 1)) {
    if (auto version = leadingVersion(cfOutput.substr(at + marker.size()))) return *version >= kMinCfVersion;
  }
  return false;
}

// Returns only when the output of "cf -v" names an accepted version. If cf is not found, check
// ends the command with the look-up's message before anything is run.
void versionCheck(const std::function<void()>& meanwhile) {
  Result<std::string> cf = LookPath("cf");
  check(cf.error);
  ProcessOptions options;
  options.in = StreamMode::Discard;
  options.out = StreamMode::Capture;
  options.err = StreamMode::Capture;
  options.whileRunning = meanwhile;
  // A failed start or exit status says nothing by itself: only the printed version counts.
  ProcessResult result = RunProcess({cf.value, "-v"}, options);
  if (cfVersionAccepted(result.output)) return;
  StdUI().Failed(
      "Cloud Foundry CLI version 6.11.2 or later is required for the Qel Containers plug-in.Upgrade your Cloud "
      "Foundry CLI installation to continue.");
}

// True means no update is needed. On false the running version has already been prompted, and
// PluginVersionCheck follows it with the newer one.
bool isNewVersion(const VersionType& running, int64_t reqMajor, int64_t reqMinor, int64_t reqBuild, UI& ui) {
  bool current = running.Major >= reqMajor && running.Minor >= reqMinor && running.Build >= reqBuild;
  if (!current) {
    ui.Prompt(textf("You are using version %s.%s.%s of the Qel Containers plug-in.",
                    {running.Major, running.Minor, running.Build}));
  }
  return current;
}

// Trims newlines at both ends only: "\n123\n" gives "123". Blanks and inner newlines stay, and
// parseBuildNumber answers 0 for such text.
std::string versionFileBuildText(std::string_view body) {
  size_t first = body.find_first_not_of('\n');
  if (first == std::string_view::npos) return "";
  size_t last = body.find_last_not_of('\n');
  return std::string(body.substr(first, last - first + 1));
}

// Accepts one optional sign and then digits only: "+12" gives 12, while "12a", a lone "-" and
// empty text give 0.
int64_t parseBuildNumber(std::string_view buildText) {
  std::string_view digits = buildText;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return 0;
  // Accumulated towards the sign so the smallest value is reachable; saturates at both ends.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  for (char c : digits) {
    if (!isDigit(c)) return 0;
    int digit = c - '0';
    // Division rounds towards zero, which makes this bound exact: from -922337203685477580 an 8
    // reaches kMin itself and a 9 saturates to it.
    if (negative) value = value < (kMin + digit) / 10 ? kMin : value * 10 - digit;
    else value = value > (kInt64Max - digit) / 10 ? kInt64Max : value * 10 + digit;
  }
  return value;
}

// The file supplies just the build number; major 0 and minor 8 are fixed here, in the comparison
// and again in the prompt. A release with another major or minor needs both changed.
bool MultiCmd::PluginVersionCheck() {
  ProcessOptions options;
  options.in = StreamMode::Discard;
  options.out = StreamMode::Capture;
  options.err = StreamMode::Discard;
  ProcessResult fetched = RunProcess({"curl", settings::kVersionFileUrl}, options);
  // No curl, no network or an error page all leave the build unknown, which counts as current.
  std::string body = fetched.started && fetched.exitStatus == 0 ? fetched.output : "";
  std::string buildText = versionFileBuildText(body);
  debugLog(debugValue, "Build Num(str)", {buildText});
  int64_t build = parseBuildNumber(buildText);
  debugLog(debugValue, "Build Num(int)", {static_cast<long long>(build)});

  // An unreadable build has become 0 by now, which asks for nothing newer than any build from 0
  // up.
  if (isNewVersion(GetMetadata().Version, 0, 8, build)) return true;
  StdUI().Prompt(textf(
      "Version %s.%s.%s of the plug-in is available for you to install.\nRun \"%s update\" command to update your "
      "plug-in to the current version.\nYou can review the documentation to see the changes that are included in "
      "the new version.",
      {"0", "8", buildText, "halcyra qc"}));
  StdUI().Say(std::string(settings::kVersionDocUrl) + "\n");
  return false;
}

// Prints the commands for the user and runs neither. When an update exists, PluginVersionCheck has
// already announced it before these lines appear.
void MultiCmd::Update() {
  if (PluginVersionCheck()) {
    StdUI().Say("You are using the latest version of the plug-in.");
    return;
  }
  StdUI().Say("\nTo update the Qel Containers plug-in, run the following commands:\n");
  StdUI().Say(CommandColor("halcyra plugin-uninstall Qel-Containers"));
  StdUI().Say(CommandColor(
      textf("%s %s%s\n", {"halcyra plugin-install", settings::kDownloadPrefix, settings::kReleaseFileSuffix})));
}

}  // namespace qc
