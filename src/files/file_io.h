// Whole-file reads and atomic whole-file replacement.
#pragma once

#include <string>
#include <string_view>

#include "support/error.h"
#include "support/file_mode.h"

namespace qc {

// The error of file operation `op` (a system call's name) on `path` that failed with the
// system's error number `err`: "<op> <path>: <system text>", of kind kNotExist when the path is
// missing, kPermission when access is refused, kIo otherwise (support/error.h).
Error FileOperationError(const char* op, const std::string& path, int err);

// The whole content of the file. Errors read "<op> <path>: <system text>" and carry
// kNotExist when the file is missing, kPermission when access is refused.
Result<std::string> ReadWholeFile(const std::string& path);

// Creates `dir` and its missing parents, each new directory with `mode`.
MaybeError MakeDirs(const std::string& dir, FileMode mode = 0700);

// Creates `dir` and its missing parents like MakeDirs, then gives `root` and every directory
// from it down to `dir` exactly mode 0700 (only the owner may list, enter or change them),
// whatever the file-creation mask and whatever mode they had. `dir` must be `root` or lie
// under it; directories above `root` are left as they are.
MaybeError MakePrivateDirs(const std::string& root, const std::string& dir);

// Replaces the file at `path` with `content` so that readers see either the old or the new
// file, never a part: the bytes go to a temporary file in the same directory, which is
// flushed to stable storage and then renamed over the target. On any failure the temporary
// file is removed and the previous file stays as it was. A new file gets `newFileMode`; an
// existing one keeps its permission bits. A symbolic link is followed and its target replaced.
// Once the file is in place, the temporary files of it that ended processes left behind are
// removed (files/temporary_files.h). A request to stop that arrives meanwhile takes effect
// once the file is in place or the temporary file removed (support/interruptions.h).
MaybeError WriteFileAtomically(const std::string& path, std::string_view content, FileMode newFileMode = 0600);

}  // namespace qc
