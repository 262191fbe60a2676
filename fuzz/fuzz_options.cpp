// The option parser under random command lines, with the group create option set: text
// options sharing a target, integers, a boolean and list options. A bad command line ends with
// the status-2 failure after the reason and the usage listing; anything else must parse.
// The parsed options then go through the instance rule and the request body builder.
#include <charconv>
#include <sstream>

#include "commands/group_create_body.h"
#include "support/failure.h"
#include "fuzz_input.h"
#include "support/json.h"
#include "support/options.h"

namespace {

using qc::fuzz::require;

// A plain reference reading of a decimal integer with an optional sign.
std::optional<int64_t> referenceDecimal(std::string_view text) {
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool isSuffix(const std::vector<std::string>& tail, const std::vector<std::string>& all) {
  if (tail.size() > all.size()) return false;
  return std::equal(tail.begin(), tail.end(), all.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> args = qc::fuzz::split(qc::fuzz::asText(data, size), '\n');

  for (const std::string& word : args) {
    require(qc::ParseDecimal(word) == referenceDecimal(word), "ParseDecimal agrees with from_chars");
  }

  qc::CreateOptions opts;
  qc::OptionSet set("plugin_command");
  std::ostringstream err;
  set.SetErrorStream(&err);
  qc::RegisterCreateOptions(set, opts);
  try {
    opts.words = set.Parse(args);
  } catch (const qc::CommandFailure& failure) {
    require(failure.status() == 2 && !failure.hasMessage(), "a bad command line ends with status 2");
    require(err.str().find("Usage of plugin_command:\n") != std::string::npos, "the usage listing is printed");
    return 0;
  }
  require(err.str().empty(), "a good command line prints nothing");
  require(isSuffix(opts.words, args), "the words left are the end of the command line");
  require(opts.env.empty() == !(set.WasSet("env") || set.WasSet("e")), "env list is filled exactly when given");
  require(opts.volumes.empty() == !(set.WasSet("volume") || set.WasSet("v")),
          "volume list is filled exactly when given");

  qc::ApplyInstanceRule(opts);
  const auto desired = qc::ParseDecimal(opts.desired), max = qc::ParseDecimal(opts.max);
  require(desired.value_or(0) <= max.value_or(0) || opts.desired == opts.max, "desired count is at most the maximum");

  qc::Result<qc::json::SortedJson> body = qc::BuildCreateBody(opts, "registry.example");
  if (body.error) {
    require(!body.error->message.empty(), "a refused body says why");
    return 0;
  }
  qc::AddRoute(body.value, opts);
  const std::string text = qc::json::Compact(body.value);
  std::optional<qc::json::SortedJson> back = qc::json::Parse(text);
  require(back.has_value(), "the request body is JSON");
  // Invalid UTF-8 in a value is written as \ufffd, so compare documents, not the first text.
  require(qc::json::Parse(qc::json::Compact(*back)) == back, "the request body reads back as written");
  return 0;
}
