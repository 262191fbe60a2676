// Checks of the installed Cloud Foundry CLI and of the plug-in's newest published build.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "plugin/plugin.h"
#include "terminal/trace.h"
#include "terminal/ui.h"

namespace qc {

// Runs "cf -v" and ends the command when the Cloud Foundry CLI is missing or older than 6.11.2.
// `meanwhile`, when given, is done while "cf -v" runs. A passed check is remembered in the
// cache directory (plugin/cf_check_record.h): while the record names the "cf" found now,
// unchanged, and is less than a day old, "cf -v" is not run and `meanwhile` not done. A failed
// check is never remembered. `trace` tells whether the check ran or was remembered.
void CheckCfVersion(Printer& trace, const std::function<void()>& meanwhile = nullptr);

// Whether the output of "cf -v" names a version of 6.11.2 or later.
bool CfVersionAccepted(std::string_view cfOutput);

// True when `running` is at least the given version in every part, each part on its own;
// otherwise prompts the running version on `ui` and returns false.
bool IsNewVersion(const VersionType& running, int64_t reqMajor, int64_t reqMinor, int64_t reqBuild, UI& ui);

// Fetches the published version file with "curl" and compares its build number with the
// running version's. True when the plug-in is current; otherwise tells the user which version
// is available and where to read about it, and returns false. Ends the command with a failure
// that says why when the file could not be fetched or holds no build number.
bool NewestBuildCheck(const VersionType& running, UI& ui, Printer& trace);

// The same check in two steps, so that a command's requests can travel while "curl" runs: the
// fetch starts on a thread of its own when the object is made, and Finish waits for it, then
// traces, compares and tells the user as NewestBuildCheck does, except that no answer or no
// build number count as current, silently. Finish does its work once; later calls return the
// first call's answer. The destructor waits for the fetch.
// Where the answer of a fetch may be kept between commands (the connection agent): `recall`
// gives a kept answer (the version file's text) or nothing, `keep` hands on a fetched one.
struct KeptNewestBuild {
  std::function<std::optional<std::string>()> recall;
  std::function<void(const std::string& body)> keep;
};

class NewestBuildFetch {
 public:
  // With `kept`, a kept answer is taken instead of fetching, and a usable fetched answer is
  // handed on to be kept.
  explicit NewestBuildFetch(KeptNewestBuild kept = {});
  ~NewestBuildFetch();
  NewestBuildFetch(const NewestBuildFetch&) = delete;
  NewestBuildFetch& operator=(const NewestBuildFetch&) = delete;

  bool Finish(const VersionType& running, UI& ui, Printer& trace);

 private:
  std::string body_;     // the version file's text, empty when there is no usable answer
  std::string failure_;  // why there is no usable answer
  std::optional<bool> current_;
  bool recalled_ = false;  // the answer was a kept one
  KeptNewestBuild kept_;
  std::thread thread_;  // last: starts once the members it writes exist
};

// The build number of the version file's text: newlines trimmed from both ends, then a decimal
// integer with an optional sign (saturated to the 64-bit range); 0 for anything else.
// BuildNumberOf says when the text holds no number; ParseBuildNumber reads that as 0.
std::string VersionFileBuildText(std::string_view body);
std::optional<int64_t> BuildNumberOf(std::string_view buildText);
int64_t ParseBuildNumber(std::string_view buildText);

}  // namespace qc
