#include "files/file_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "files/temporary_files.h"
#include "support/interruptions.h"
#include "support/text_forms.h"

namespace qc {
namespace {

Error systemError(const char* operation, const std::string& path, int err) {
  return Error(Textf("%s %s: %s", {operation, path, std::strerror(err)}));
}

std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file beside its target, removed unless it was renamed into place.
class Pending {
 public:
  explicit Pending(const FileContent& file) : target_(file.path) {}
  ~Pending() {
    if (!temp_.empty() && !renamed_) ::unlink(temp_.c_str());
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  MaybeError write(const FileContent& file) {
    int fd = openTemp(file.mode);
    if (fd < 0) return systemError("open", target_, errno);
    MaybeError err = writeAll(fd, file);
    if (::close(fd) != 0 && !err) err = systemError("close", target_, errno);
    return err;
  }

  MaybeError commit() {
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return systemError("rename", target_, errno);
    renamed_ = true;
    // Make the new name itself durable; a failure here leaves the content intact.
    int dir = ::open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      (void)::fsync(dir);
      ::close(dir);
    }
    return std::nullopt;
  }

 private:
  int openTemp(mode_t mode) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = TemporaryPrefix(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = prefix + std::to_string(counter++);
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) {
        temp_ = name;
        return fd;
      }
      if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
  }

  MaybeError writeAll(int fd, const FileContent& file) {
    if (file.exactMode && ::fchmod(fd, file.mode) != 0) return systemError("chmod", target_, errno);
    const char* p = file.content.data();
    size_t left = file.content.size();
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return systemError("write", target_, errno);
      p += n;
      left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return systemError("sync", target_, errno);
    return std::nullopt;
  }

  std::string target_, temp_;
  bool renamed_ = false;
};

// Exclusive locks on the directories of a file set, held while its files are renamed into
// place, so that two processes replacing the same set (two init runs at once) put theirs in
// place one after the other: the files left in place are all of one set, never of both.
// Taken in path order, so two sets sharing directories cannot wait on each other.
class DirectoryLocks {
 public:
  explicit DirectoryLocks(const std::vector<FileContent>& files) {
    std::set<std::string> dirs;
    for (const FileContent& file : files) dirs.insert(directoryOf(file.path));
    for (const std::string& dir : dirs) {
      int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;  // the rename reports the directory's problem
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      fds_.push_back(fd);
    }
  }
  ~DirectoryLocks() {
    for (int fd : fds_) ::close(fd);  // closing releases the lock
  }
  DirectoryLocks(const DirectoryLocks&) = delete;
  DirectoryLocks& operator=(const DirectoryLocks&) = delete;

 private:
  std::vector<int> fds_;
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
