// Small files that only the user may have given: read and written in a directory of the user's
// own that no one else may change, never through a link, never blocking on what is not a plain
// file. For what the plug-in remembers between runs and trusts when it finds it again.
// One implementation per platform (owned_file_posix.cpp and owned_file_win32.cpp).
//
// The rules, on every platform:
// - The directory counts only when it is a directory itself (not a link or, on Windows, a
//   reparse point), owned by the user, and writable by no one else (POSIX: no write bit for the
//   group or others; Windows: no entry of its access list lets another account add, remove or
//   change what it holds, the system and the administrators aside).
// - A file counts only when it is a regular file itself (not a link, FIFO, device, directory or
//   reparse point), owned by the user, writable by no one else, and no larger than the limit the
//   caller states. Nothing else is opened for reading: a FIFO or a device is refused from its
//   type, and the open that follows neither follows a link nor waits.
// - A write makes a new file beside the old one and renames it into place, so the result is
//   always the user's alone (0600; on Windows an owner-only access list), whatever was there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"

namespace qc {

// What a look for a file found: its content, or why there is none that counts.
struct OwnedFileRead {
  std::optional<std::string> content;
  // When there is no content: a few words for a trace ("a link", "not a regular file", "not
  // yours", "larger than 16384 bytes", "directory /x: not yours", ...); empty when the file is
  // simply not there.
  std::string refusal;
};

// The content of the file `name` in the directory `dir` under the rules above.
OwnedFileRead ReadOwnedFile(const std::string& dir, const std::string& name, std::size_t limit);

// Puts `content` in the file `name` of `dir` by a new file and a rename. `dir` and its missing
// parents are created (0700, owner-only on Windows); an existing `dir` is refused when it is a
// link or not the user's, and otherwise made the user's alone (0700) before anything is written
// in it. Errors read "<operation> <path>: <reason>".
MaybeError WriteOwnedFile(const std::string& dir, const std::string& name, std::string_view content);

}  // namespace qc
