// The system calls behind files/file_set.h, one implementation per platform (file_set_posix.cpp
// and file_set_win32.cpp). Failures come back as the operation that failed and the system's own
// error code (errno on POSIX, the last-error code on Windows); ReplaceFiles turns them into its
// messages with SystemErrorText, and the callers of ReplaceSingleFile into theirs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/file_set.h"

namespace qc::file_set_platform {

// What failed (files/file_set.h): `operation` ("open", "chmod", "write", "sync", "close",
// "rename") is null when nothing did.
using Failure = ReplaceFailure;

struct NewFile {
  bool created = false;    // the file is there now: the caller moves it into place or removes it
  bool nameTaken = false;  // nothing was made: an entry of that name is there already ("open")
  Failure failure;
};

// Creates the file `name`, which must not exist yet, with the access file.mode gives (exactly
// that mode, whatever the file-creation mask, with file.exactMode; on Windows a mode without
// any write bit makes the file read-only), writes file.content, flushes it to stable
// storage and closes it. The first failure is the answer; the file is closed all the same.
NewFile WriteNewFile(const std::string& name, const FileContent& file);

// Renames `from` over `to`, replacing it in one step, then makes the new name durable in its
// directory `dir` where the platform needs that (a failure there is not reported).
Failure MoveIntoPlace(const std::string& from, const std::string& to, const std::string& dir);

// Removes the file `name`, a read-only one too; a failure is ignored.
void RemoveFile(const std::string& name);

// Takes the exclusive lock of the directory `dir` that every process replacing files in it
// takes, waiting for it. The answer goes to UnlockDirectory; nothing when no lock could be had
// (the move reports the directory's problem).
std::optional<std::intptr_t> LockDirectory(const std::string& dir);
void UnlockDirectory(std::intptr_t lock);

}  // namespace qc::file_set_platform
