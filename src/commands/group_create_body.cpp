/*
 * Turns the options of a group creation into the JSON object sent to the service. A caller
 * registers the options on a set, parses, stores the remaining words in the options, applies the
 * instance rule, builds the body and adds the route last. The steps share no state but the
 * CreateOptions passed along, so their order is up to the caller. Failed checks come back as an
 * error in the result, which leaves the way the command ends to the caller.
 */
#include "commands/group_create_body.h"

#include <array>
#include <limits>

#include <algorithm>
#include "support/text_forms.h"

namespace qc {
namespace {

// Compared as whole names: "ubuntu" matches, "ubuntu:latest" does not and so gets no registry
// prefix.
constexpr std::array<const char*, 4> kPublicImages = {"qelappsrv", "qelnode", "ubuntu", "testidbbox"};

// A valid volume value is at least one character, ":" and at least one character.
bool validVolume(const std::string& value) {
  // Looks at the first colon alone: "a:b" and "a:b:c" pass, while "ab", ":b" and "a:" fail.
  const auto colon = value.find(':');
  return colon != std::string::npos && colon != 0 && colon + 1 < value.size();
}

// An option that never occurred is sent as null, not as an empty list.
json::SortedJson listOrNull(const std::vector<std::string>& values) {
  return values.empty() ? json::SortedJson(nullptr) : json::SortedJson(values);
}

// The instance counts; an empty text is left out.
json::SortedJson instanceRecord(const CreateOptions& opts) {
  json::SortedJson record = json::SortedJson::object();
  if (!opts.desired.empty()) record["Desired"] = opts.desired;
  if (!opts.max.empty()) record["Max"] = opts.max;
  if (!opts.min.empty()) record["Min"] = opts.min;
  return record;
}

}  // namespace

const std::vector<int64_t> kMemoryFlavors = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};

bool IsPublicImage(const std::string& image) {
  for (const char* name : kPublicImages) {
    if (image == name) return true;
  }
  return false;
}

std::optional<int64_t> ParseDecimal(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  // Reads the sign and steps past it in one go; a "+" is skipped as well but leaves negative
  // false.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Refuses an empty text and a lone sign, which would otherwise come out as 0.
  if (i == text.size()) return std::nullopt;
  // Accumulate as a negative number so the minimum of int64 is reachable.
  int64_t value = 0;
  constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tests before multiplying, as signed overflow is undefined. Division rounds toward zero,
    // which makes the limit exact: with value -922337203685477580, digit 8 is allowed and gives
    // the minimum, while digit 9 moves the limit to -922337203685477579 and is refused.
    if (value < (lowest + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so 9223372036854775808 is refused although it is
    // accepted with a minus sign.
    if (value == lowest) return std::nullopt;
    value = -value;
  }
  return value;
}

void RegisterCreateOptions(OptionSet& set, CreateOptions& opts) {
  set.String(&opts.name, "name", "", "Group Name");
  set.String(&opts.hostname, "n", "", "HostName");
  set.String(&opts.hostname, "hostname", "", "HostName");
  set.String(&opts.domain, "d", "", "Domain");
  set.String(&opts.domain, "domain", "", "Domain");
  set.Int(&opts.memory, "memory", 256, "Memory");
  set.Int(&opts.memory, "m", 256, "Memory(shorthand)");
  set.List(&opts.env, "env", "Env Variables");
  set.List(&opts.env, "e", "Env Variables(shorthand)");
  set.String(&opts.envFile, "env-file", "", "Env Variables File");
  set.String(&opts.publish, "publish", "", "publish port");
  set.String(&opts.publish, "p", "", "publish port(shorthand)");
  set.List(&opts.volumes, "volume", "Vol");
  set.List(&opts.volumes, "v", "Vol(shorthand)");
  set.String(&opts.min, "min", "0", "Minimum Instances");
  set.String(&opts.max, "max", "", "Maximum Instances");
  set.String(&opts.desired, "desired", "2", "Desired Instances");
  set.Bool(&opts.autoRecovery, "auto", false, "auto-recovery");
  set.String(&opts.bind, "bind", "", "App");
}

void ApplyInstanceRule(CreateOptions& opts) {
  // Must come before the comparison: an empty maximum would count as 0 and wipe out the desired
  // count.
  if (opts.max.empty()) opts.max = opts.desired;
  const int64_t desired = ParseDecimal(opts.desired).value_or(0);
  const int64_t max = ParseDecimal(opts.max).value_or(0);
  if (desired > max) opts.desired = opts.max;
}

std::string RegistryImage(const std::string& image, const std::string& regHost) {
  // The host may stand anywhere in the image text. With the host "reg", "team/app" becomes
  // "reg/team/app", "ubuntu" becomes "reg/ubuntu", and "reg/app" and "myapp" stay as they are.
  const bool namesRegistry = image.find(regHost) != std::string::npos;
  if (!namesRegistry && (image.find('/') != std::string::npos || IsPublicImage(image))) {
    return regHost + "/" + image;
  }
  return image;
}

Result<json::SortedJson> BuildCreateBody(const CreateOptions& opts, const std::string& regHost) {
  Result<json::SortedJson> result;
  if (opts.name.empty()) {
    result.error = Error("Specify a name for your group by using the '--name' option and try again.");
    return result;
  }
  for (const std::string& volume : opts.volumes) {
    if (!validVolume(volume)) {
      result.error = Error("Invalid '--volume' or '-v' option syntax. Try again.");
      return result;
    }
  }
  if (std::find(kMemoryFlavors.begin(), kMemoryFlavors.end(), opts.memory) == kMemoryFlavors.end()) {
    result.error =
        Error(Textf("The configuration request was not valid. Allowed memory configurations in MB are:\n%v\nTry again.",
                    {kMemoryFlavors}));
    return result;
  }
  if (opts.words.empty()) {
    result.error = Error("Specify an image for your group and try again.");
    return result;
  }

  json::SortedJson body = json::SortedJson::object();
  body["Autorecovery"] = opts.autoRecovery ? "true" : "false";
  // begin() + 1 is valid because an empty word list was refused above. "ubuntu sleep 5" gives the
  // image "ubuntu" and Cmd ["sleep","5"]; an image alone gives an empty list.
  body["Cmd"] = std::vector<std::string>(opts.words.begin() + 1, opts.words.end());
  body["CpuShares"] = 1024;
  body["Env"] = listOrNull(opts.env);
  if (!opts.bind.empty()) body["HalcyraApp"] = opts.bind;
  body["Image"] = RegistryImage(opts.words.front(), regHost);
  body["Memory"] = opts.memory;
  body["Name"] = opts.name;
  // The memory check above makes this division exact and at least 1: 256 / 64 gives 4.
  body["NumberCpus"] = opts.memory / kMemoryFlavors.front();
  body["NumberInstances"] = instanceRecord(opts);
  if (!opts.publish.empty()) body["Port"] = ParseDecimal(opts.publish).value_or(0);
  body["Volumes"] = listOrNull(opts.volumes);
  body["WorkingDir"] = "";
  result.value = std::move(body);
  return result;
}

void AddRoute(json::SortedJson& body, const CreateOptions& opts) {
  if (opts.hostname.empty() || opts.domain.empty()) return;
  body["Route"] = json::SortedJson{{"domain", opts.domain}, {"host", opts.hostname}};
}

}  // namespace qc
