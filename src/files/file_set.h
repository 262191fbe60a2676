// Replacing files so that a reader sees the old or the new content, never a part.
#pragma once

#include <string>
#include <vector>

#include "support/error.h"
#include "support/file_mode.h"

namespace qc {

struct FileContent {
  std::string path;
  std::string content;
  FileMode mode = 0666;    // for a new file, before the process's file-creation mask
  bool exactMode = false;  // true: `mode` as it is, whatever the mask
};

// Writes every file to a temporary file in its own directory, flushes each to stable storage,
// and only when all of them were written renames them into place, in order. On a failure the
// temporary files are removed, the files in place stay as they were, and the error reads
// "<operation> <path>: <system text>". Once all are in place, the temporary files of these
// files that ended processes left behind are removed (files/temporary_files.h). A request to
// stop that arrives meanwhile takes effect once every file is in place or removed
// (support/interruptions.h).
MaybeError ReplaceFiles(const std::vector<FileContent>& files);

// A step of a replacement that failed: the operation ("open", "chmod", "write", "sync",
// "close", "rename") and the system's own error code (errno on POSIX, the last-error code on
// Windows); `operation` is null when nothing failed.
struct ReplaceFailure {
  const char* operation = nullptr;
  unsigned long code = 0;
  explicit operator bool() const { return operation != nullptr; }
};

// Replaces the one file by the steps of ReplaceFiles, for callers that word the failure
// themselves (files/file_io.h, files/owned_file.h): it comes back as the system gave it. No
// directory lock is taken: a file on its own need not be in step with any other.
ReplaceFailure ReplaceSingleFile(const FileContent& file);

}  // namespace qc
