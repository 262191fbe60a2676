// The remembered answer of a passed "cf -v" check: which "cf" gave it (the path found on the
// search path and the identity of the file it resolves to) and when. A later command that finds
// the same "cf", unchanged, within a day of the check need not run it again. The record is a
// small text file in the plug-in's cache directory; losing it only costs one run of "cf -v".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_identity.h"
#include "files/owned_file.h"
#include "support/error.h"

namespace qc {

struct CfCheckRecord {
  std::string cfPath;          // as the search of the program path found it
  FileIdentity identity;       // of the file that path resolves to, taken before "cf -v" ran
  std::string answer;          // the line of the output that named the accepted version
  std::int64_t checkedAt = 0;  // seconds since 1970-01-01 UTC

  bool operator==(const CfCheckRecord&) const = default;
};

// How long a record holds, and how far ahead of the clock its time may lie (a clock set back a
// little must not throw every record away; one far ahead was not written by this clock).
inline constexpr std::int64_t kCfCheckLifetimeSeconds = 24 * 60 * 60;
inline constexpr std::int64_t kCfCheckClockSkewSeconds = 5 * 60;

// The most a record's file may hold. A real record is a few hundred bytes: two paths, a version
// line and numbers; this leaves room for paths near the systems' longest. A file larger than
// this is no record and is never read whole.
inline constexpr std::size_t kCfCheckRecordLimit = 16 * 1024;

// The record's text; nothing when a value cannot be written in it (a line break in a path) or
// the text would pass kCfCheckRecordLimit.
std::optional<std::string> FormatCfCheckRecord(const CfCheckRecord& record);
// The record of `text`; nothing unless it is exactly what FormatCfCheckRecord writes.
std::optional<CfCheckRecord> ParseCfCheckRecord(std::string_view text);

// What a look at the record found for the "cf" at `cfPath`, whose file has `identity` (nothing
// when it could not be queried), at `now` (seconds since 1970-01-01 UTC).
enum class CfCheckVerdict { Remembered, NoRecord, Malformed, Unidentified, AnotherCf, Expired, FromTheFuture };
CfCheckVerdict JudgeCfCheckRecord(std::optional<std::string_view> recordText, const std::string& cfPath,
                                  const std::optional<FileIdentity>& identity, std::int64_t now);
// A few words for the trace: "remembered", "no record", "malformed record", ...
const char* CfCheckVerdictText(CfCheckVerdict verdict);

// The line of the output of "cf -v" that holds `marker` first, control characters dropped.
std::string CfAnswerLine(std::string_view output, std::string_view marker);

// The record's file in the cache directory `cacheDir` (config/locations.h: PluginCacheDir).
std::string CfCheckRecordPath(const std::string& cacheDir);
// The record's text when its file is one only the user can have given (files/owned_file.h: a
// regular file of the user's, not a link, writable by no one else, in a directory of the user's
// that no one else may write to, at most kCfCheckRecordLimit bytes); otherwise nothing, and
// why (for the trace; empty when there is simply no file).
OwnedFileRead ReadCfCheckRecord(const std::string& cacheDir);
// Writes the record by a new file renamed into place, the file private (0600) in `cacheDir`,
// which is created when missing and made private (0700); a `cacheDir` that is a link or
// someone else's is refused and left as it is.
MaybeError WriteCfCheckRecord(const std::string& cacheDir, const CfCheckRecord& record);

}  // namespace qc
