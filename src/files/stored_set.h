// A set of files kept together under one directory path and replaced as a whole, for files that
// are only of use together (a certificate, its private key and their CA).
// One implementation per platform (stored_set_posix.cpp and stored_set_win32.cpp).
//
// What every implementation promises:
// - After ReplaceStoredSet(dir, files) returns without an error, `dir` names a directory that
//   holds exactly `files`, each with its mode whatever the file-creation mask, and the
//   directory is its owner's alone. Readers never see a set half-replaced: ReadStoredSet and the
//   paths of StoredSetLocation give every file of one replacement. On a failure the previous
//   set stays as it was and nothing of the new one is left.
// - Two replacements of the same `dir` at once take turns.
// - A request to stop (support/interruptions.h) that arrives during a replacement takes effect
//   once the replacement is done or undone; what a process killed outright leaves behind is
//   removed by the next replacement of the same `dir`.
// - Errors read "<operation> <path>: <system text>", `path` being `dir` or a file under it, and
//   carry the kinds of support/error.h: kNotExist, kPermission or kIo.
#pragma once

#include <string>
#include <vector>

#include "support/error.h"
#include "support/file_mode.h"

namespace qc {

struct StoredFile {
  std::string name;  // a file name, without any directory
  std::string content;
  FileMode mode;  // exactly, whatever the file-creation mask
};

// Replaces the set stored at `dir` with `files`. The directory that holds `dir` must exist; a
// `dir` that names a file is refused ("Not a directory").
MaybeError ReplaceStoredSet(const std::string& dir, const std::vector<StoredFile>& files);

// The content of each named file of the set at `dir`, in the order of `names`, all of one
// replacement; an entry's error names `dir` + "/" + the name.
std::vector<Result<std::string>> ReadStoredSet(const std::string& dir, const std::vector<std::string>& names);

// A directory path for programs that read the set's files themselves: its files are those of
// the set stored when this was called, for as long as that set is in place, and missing (never
// of another set) after a later replacement. `dir` itself when it is not a set stored here.
std::string StoredSetLocation(const std::string& dir);

}  // namespace qc
