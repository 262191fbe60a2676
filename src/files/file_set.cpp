// Replacing files: temporary files beside their targets, written and flushed, then moved into
// place in order (a set's under its directories' locks). The one engine of every replacement
// by path (ReplaceFiles, and ReplaceSingleFile for files/file_io.h and the Windows side of
// files/owned_file.h); the system calls are in file_set_<platform>.cpp behind
// files/file_set_platform.h.
#include "files/file_set.h"

#include <atomic>
#include <memory>
#include <set>
#include <span>

#include "files/file_set_platform.h"
#include "files/path_join.h"
#include "files/temporary_files.h"
#include "support/interruptions.h"
#include "support/system_error_text.h"
#include "support/text_forms.h"

namespace qc {
namespace {

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

// A temporary file beside its target, removed unless it was moved into place.
class Pending {
 public:
  explicit Pending(const FileContent& file) : file_(file) {}
  ~Pending() {
    if (!temp_.empty() && !renamed_) file_set_platform::RemoveFile(temp_);
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  // Makes the temporary file under the next free name of this process's counter and writes
  // the content to it.
  ReplaceFailure write() {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = TemporaryPrefix(file_.path);
    ReplaceFailure taken;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = prefix + std::to_string(counter++);
      const file_set_platform::NewFile made = file_set_platform::WriteNewFile(name, file_);
      if (made.created) temp_ = name;
      if (!made.nameTaken) return made.failure;
      taken = made.failure;
    }
    return taken;
  }

  ReplaceFailure commit() {
    ReplaceFailure failed = file_set_platform::MoveIntoPlace(temp_, file_.path, directoryOf(file_.path));
    if (!failed) renamed_ = true;
    return failed;
  }

 private:
  const FileContent& file_;
  std::string temp_;
  bool renamed_ = false;
};

// The locks of the directories of a file set, held while its files are moved into place, so
// that two processes replacing the same set (two init runs at once) put theirs in place one
// after the other: the files left in place are all of one set, never of both. Taken in path
// order, so two sets sharing directories cannot wait on each other.
class DirectoryLocks {
 public:
  explicit DirectoryLocks(std::span<const FileContent> files) {
    std::set<std::string> dirs;
    for (const FileContent& file : files) dirs.insert(directoryOf(file.path));
    for (const std::string& dir : dirs) {
      if (std::optional<std::intptr_t> lock = file_set_platform::LockDirectory(dir)) held_.push_back(*lock);
    }
  }
  ~DirectoryLocks() {
    for (std::intptr_t lock : held_) file_set_platform::UnlockDirectory(lock);
  }
  DirectoryLocks(const DirectoryLocks&) = delete;
  DirectoryLocks& operator=(const DirectoryLocks&) = delete;

 private:
  std::vector<std::intptr_t> held_;
};

// The first failure of a replacement and the index of the file it concerns.
struct FailedFile {
  ReplaceFailure failure;
  size_t file = 0;
};

// Writes every file to its temporary file, then moves them into place in order, under the
// directories' locks when `lockDirectories`; then removes what ended processes left beside them.
FailedFile replaceThroughTemporaries(std::span<const FileContent> files, bool lockDirectories) {
  // Declared first, so it ends after every temporary file was renamed or removed.
  const InterruptionsDeferred deferred;
  std::vector<std::unique_ptr<Pending>> pending;
  for (size_t i = 0; i < files.size(); ++i) {
    pending.push_back(std::make_unique<Pending>(files[i]));
    if (ReplaceFailure failed = pending.back()->write()) return {failed, i};
  }
  std::optional<DirectoryLocks> locks;
  if (lockDirectories) locks.emplace(files);
  for (size_t i = 0; i < pending.size(); ++i) {
    if (ReplaceFailure failed = pending[i]->commit()) return {failed, i};
  }
  // What an earlier run ended half-way through left beside the files goes now.
  for (const FileContent& file : files) RemoveLeftoverTemporaries(file.path);
  return {};
}

}  // namespace

MaybeError ReplaceFiles(const std::vector<FileContent>& files) {
  const FailedFile failed = replaceThroughTemporaries(files, true);
  if (!failed.failure) return std::nullopt;
  return Error(
      Textf("%s %s: %s", {failed.failure.operation, files[failed.file].path, SystemErrorText(failed.failure.code)}));
}

ReplaceFailure ReplaceSingleFile(const FileContent& file) {
  return replaceThroughTemporaries(std::span(&file, 1), false).failure;
}

}  // namespace qc
