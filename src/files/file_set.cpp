// Replacing a set of files: temporary files beside their targets, written and flushed, then
// moved into place in order under the directories' locks. The system calls are in
// file_set_<platform>.cpp behind files/file_set_platform.h.
#include "files/file_set.h"

#include <atomic>
#include <memory>
#include <set>

#include "files/file_set_platform.h"
#include "files/path_join.h"
#include "files/temporary_files.h"
#include "support/interruptions.h"
#include "support/system_error_text.h"
#include "support/text_forms.h"

namespace qc {
namespace {

Error systemError(const file_set_platform::Failure& failure, const std::string& path) {
  return Error(Textf("%s %s: %s", {failure.operation, path, SystemErrorText(failure.code)}));
}

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

// A temporary file beside its target, removed unless it was moved into place.
class Pending {
 public:
  explicit Pending(const FileContent& file) : target_(file.path) {}
  ~Pending() {
    if (!temp_.empty() && !renamed_) file_set_platform::RemoveFile(temp_);
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  MaybeError write(const FileContent& file) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = TemporaryPrefix(target_);
    file_set_platform::Failure taken;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = prefix + std::to_string(counter++);
      const file_set_platform::NewFile made = file_set_platform::WriteNewFile(name, file);
      if (made.created) temp_ = name;
      if (!made.nameTaken) {
        if (made.failure) return systemError(made.failure, target_);
        return std::nullopt;
      }
      taken = made.failure;
    }
    return systemError(taken, target_);
  }

  MaybeError commit() {
    if (file_set_platform::Failure failed = file_set_platform::MoveIntoPlace(temp_, target_, directoryOf(target_))) {
      return systemError(failed, target_);
    }
    renamed_ = true;
    return std::nullopt;
  }

 private:
  std::string target_, temp_;
  bool renamed_ = false;
};

// The locks of the directories of a file set, held while its files are moved into place, so
// that two processes replacing the same set (two init runs at once) put theirs in place one
// after the other: the files left in place are all of one set, never of both. Taken in path
// order, so two sets sharing directories cannot wait on each other.
class DirectoryLocks {
 public:
  explicit DirectoryLocks(const std::vector<FileContent>& files) {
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

}  // namespace

MaybeError ReplaceFiles(const std::vector<FileContent>& files) {
  // Declared first, so it ends after every temporary file was renamed or removed.
  const InterruptionsDeferred deferred;
  std::vector<std::unique_ptr<Pending>> pending;
  for (const FileContent& file : files) {
    pending.push_back(std::make_unique<Pending>(file));
    if (MaybeError err = pending.back()->write(file)) return err;
  }
  DirectoryLocks locks(files);
  for (auto& p : pending) {
    if (MaybeError err = p->commit()) return err;
  }
  // What an earlier run ended half-way through left beside the files goes now.
  for (const FileContent& file : files) RemoveLeftoverTemporaries(file.path);
  return std::nullopt;
}

}  // namespace qc
