// The remembered "cf -v" answer: its text form, the judgement of a record against the "cf"
// found now, and its file in the cache directory.
#include "plugin/cf_check_record.h"

#include <array>
#include <charconv>
#include <vector>

#include "files/path_join.h"

namespace qc {
namespace {

// The first line names the format, so that a later layout is never read as this one.
constexpr std::string_view kHeader = "qel-containers cf check 1";
constexpr const char* kRecordName = "cf-check";
// The order is that of the lines in the file. FormatCfCheckRecord lists its values in the same
// order and ParseCfCheckRecord picks them by index (2 is the size, 7 the time of the check), so a
// key that is moved or added must be changed in all three places.
constexpr std::array<std::string_view, 8> kKeys = {"path",    "file",   "size",   "modified",
                                                   "changed", "number", "answer", "checked"};

bool hasLineBreak(std::string_view value) { return value.find_first_of("\r\n") != std::string_view::npos; }

// The number must fill the whole text: "12x" stops early, "+12" and " 12" do not start as a
// number, and a value too large for the type is an error. All of them give nothing.
template <class Number>
std::optional<Number> wholeNumber(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

// Writes the header and then one "key value" line for each key. A line break inside a value would
// shift the lines after it, so such a record is refused rather than escaped.
std::optional<std::string> FormatCfCheckRecord(const CfCheckRecord& record) {
  const std::array<std::string, kKeys.size()> values = {record.cfPath,
                                                        record.identity.canonicalPath,
                                                        std::to_string(record.identity.size),
                                                        record.identity.modified,
                                                        record.identity.changed,
                                                        record.identity.fileNumber,
                                                        record.answer,
                                                        std::to_string(record.checkedAt)};
  std::string text(kHeader);
  text += '\n';
  for (size_t i = 0; i < kKeys.size(); ++i) {
    if (hasLineBreak(values[i])) return std::nullopt;
    text += std::string(kKeys[i]) + " " + values[i] + "\n";
  }
  // A record that could not be read back is not written.
  if (text.size() > kCfCheckRecordLimit) return std::nullopt;
  return text;
}

// Accepts only the exact layout FormatCfCheckRecord writes: the header and every key in order,
// each line ended by a newline. One extra empty line at the end is already too many.
std::optional<CfCheckRecord> ParseCfCheckRecord(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // the last line is cut short
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() != kKeys.size() + 1 || lines[0] != kHeader) return std::nullopt;
  std::array<std::string_view, kKeys.size()> values;
  for (size_t i = 0; i < kKeys.size(); ++i) {
    const std::string_view line = lines[i + 1];
    // The length is tested before the character behind the key is read. "size 12" gives "12",
    // "size" alone is refused, and "answer " with nothing after the space gives an empty value.
    if (!line.starts_with(kKeys[i]) || line.size() <= kKeys[i].size() || line[kKeys[i].size()] != ' ') {
      return std::nullopt;
    }
    values[i] = line.substr(kKeys[i].size() + 1);
    // The text was split at '\n', so what this can still find is a '\r'.
    if (hasLineBreak(values[i])) return std::nullopt;  // never written so
  }
  const auto size = wholeNumber<std::uint64_t>(values[2]);
  const auto checked = wholeNumber<std::int64_t>(values[7]);
  // Both paths must be present; the other text values may be empty.
  if (!size || !checked || values[0].empty() || values[1].empty()) return std::nullopt;
  CfCheckRecord record;
  record.cfPath = values[0];
  record.identity = {std::string(values[1]), *size, std::string(values[3]), std::string(values[4]),
                     std::string(values[5])};
  record.answer = values[6];
  record.checkedAt = *checked;
  return record;
}

// The checks run in order and the first that fails names the verdict, so Remembered means that all
// of them passed. A missing identity is reported only for a record that could be parsed.
CfCheckVerdict JudgeCfCheckRecord(std::optional<std::string_view> recordText, const std::string& cfPath,
                                  const std::optional<FileIdentity>& identity, std::int64_t now) {
  if (!recordText) return CfCheckVerdict::NoRecord;
  const std::optional<CfCheckRecord> record = ParseCfCheckRecord(*recordText);
  if (!record) return CfCheckVerdict::Malformed;
  if (!identity) return CfCheckVerdict::Unidentified;
  if (record->cfPath != cfPath || record->identity != *identity) return CfCheckVerdict::AnotherCf;
  // The limits differ at their edges: a record exactly kCfCheckClockSkewSeconds ahead of `now`
  // still counts, while one exactly kCfCheckLifetimeSeconds old has expired.
  if (record->checkedAt > now + kCfCheckClockSkewSeconds) return CfCheckVerdict::FromTheFuture;
  // Written the other way round, a time far in the past could overflow the subtraction.
  if (record->checkedAt <= now - kCfCheckLifetimeSeconds) return CfCheckVerdict::Expired;
  return CfCheckVerdict::Remembered;
}

const char* CfCheckVerdictText(CfCheckVerdict verdict) {
  switch (verdict) {
    case CfCheckVerdict::Remembered:
      return "remembered";
    case CfCheckVerdict::NoRecord:
      return "no record";
    case CfCheckVerdict::Malformed:
      return "malformed record";
    case CfCheckVerdict::Unidentified:
      return "cf could not be identified";
    case CfCheckVerdict::AnotherCf:
      return "another cf";
    case CfCheckVerdict::Expired:
      // Fixed text that does not follow kCfCheckLifetimeSeconds; change both together.
      return "record older than 24 hours";
    case CfCheckVerdict::FromTheFuture:
      return "record from the future";
  }
  return "";
}

// Returns the whole line around the first `marker`, or an empty string without one. In "a\ncf
// version 8\r\n" the marker "version" is at 5, the newline before it at 1 and the one after it at
// 15, so the result is "cf version 8". Control characters are dropped, which also keeps out the
// line breaks FormatCfCheckRecord refuses.
std::string CfAnswerLine(std::string_view output, std::string_view marker) {
  const size_t at = output.find(marker);
  if (at == std::string_view::npos) return "";
  const size_t start = output.rfind('\n', at);
  const size_t first = start == std::string_view::npos ? 0 : start + 1;
  const size_t end = output.find('\n', at);
  std::string line;
  for (char c : output.substr(first, end == std::string_view::npos ? std::string_view::npos : end - first)) {
    // As a signed char, bytes from 0x80 up would be negative and fail the test below; unsigned,
    // the bytes of UTF-8 letters are kept.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) line += c;
  }
  return line;
}

std::string CfCheckRecordPath(const std::string& cacheDir) { return JoinPath({cacheDir, kRecordName}); }

// Reads with the same limit FormatCfCheckRecord keeps to when writing.
OwnedFileRead ReadCfCheckRecord(const std::string& cacheDir) {
  return ReadOwnedFile(cacheDir, kRecordName, kCfCheckRecordLimit);
}

// A record that cannot be formatted is reported before anything is written.
MaybeError WriteCfCheckRecord(const std::string& cacheDir, const CfCheckRecord& record) {
  const std::optional<std::string> text = FormatCfCheckRecord(record);
  if (!text)
    return Error("the record cannot hold a line break or more than " + std::to_string(kCfCheckRecordLimit) + " bytes");
  return WriteOwnedFile(cacheDir, kRecordName, *text);
}

}  // namespace qc
