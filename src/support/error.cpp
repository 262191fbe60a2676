/*
 * Translates error kinds to names and back by scanning one table, so both directions agree. A kind
 * without a row would be named "" and come back as kNone, so a new kind needs its row here.
 */
#include "support/error.h"

#include <utility>

namespace qc {
namespace {

// Every kind but kNone with its name. The names travel between a command and its connection
// agent: they stay as they are.
constexpr std::pair<ErrorKind, std::string_view> kNames[] = {
    {ErrorKind::kNotExist, "not_exist"},
    {ErrorKind::kPermission, "permission"},
    {ErrorKind::kIo, "io"},
    {ErrorKind::kJson, "json"},
    {ErrorKind::kInvalidJson, "invalid_json"},
    {ErrorKind::kInvalidPath, "invalid_path"},
    {ErrorKind::kPathNotFound, "path_not_found"},
    {ErrorKind::kPathTypeNotMatched, "path_type_not_matched"},
    {ErrorKind::kUnexpectedType, "unexpected_type"},
    {ErrorKind::kTransport, "transport"},
    {ErrorKind::kUnsent, "unsent"},
    {ErrorKind::kStaleConnection, "stale_connection"},
    {ErrorKind::kKeyPair, "key_pair"},
    {ErrorKind::kCa, "ca"},
    {ErrorKind::kRefusedCall, "refused"},
    {ErrorKind::kCertificateDates, "certificate_dates"},
    {ErrorKind::kAbsent, "absent"},
    {ErrorKind::kDead, "dead"},
    {ErrorKind::kOtherUser, "other user"},
    {ErrorKind::kTaken, "taken"},
    {ErrorKind::kFailed, "failed"},
    {ErrorKind::kLoad, "load"},
};

}  // namespace

// kNone has no row and falls through to the empty name, which ErrorKindNamed turns back into
// kNone.
std::string_view ErrorKindName(ErrorKind kind) {
  for (const auto& [each, name] : kNames)
    if (each == kind) return name;
  return {};
}

// The match is exact, case and blanks included: "ca" gives kCa, while "CA" or "other_user" gives
// kNone.
ErrorKind ErrorKindNamed(std::string_view name) {
  for (const auto& [kind, each] : kNames)
    if (each == name) return kind;
  return ErrorKind::kNone;
}

}  // namespace qc
