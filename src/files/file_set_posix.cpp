// The POSIX system calls of files/file_set_platform.h: open, fchmod, write and fsync for the
// temporary file, rename and a directory fsync to put it in place, flock on the directories.
#include "files/file_set_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qc::file_set_platform {
namespace {

Failure failed(const char* operation) { return {operation, static_cast<unsigned long>(errno)}; }

Failure writeAll(int fd, const FileContent& file) {
  if (file.exactMode && ::fchmod(fd, file.mode) != 0) return failed("chmod");
  const char* p = file.content.data();
  size_t left = file.content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("write");
    if (n == 0) return {"write", EIO};  // no progress and no reason: not worth trying again
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return failed("sync");
  return {};
}

}  // namespace

NewFile WriteNewFile(const std::string& name, const FileContent& file) {
  NewFile made;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(file.mode));
  if (fd < 0) {
    made.nameTaken = errno == EEXIST;
    made.failure = failed("open");
    return made;
  }
  made.created = true;
  made.failure = writeAll(fd, file);
  if (::close(fd) != 0 && !made.failure) made.failure = failed("close");
  return made;
}

Failure MoveIntoPlace(const std::string& from, const std::string& to, const std::string& dir) {
  if (::rename(from.c_str(), to.c_str()) != 0) return failed("rename");
  // Make the new name itself durable; a failure here leaves the content intact.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
  return {};
}

void RemoveFile(const std::string& name) { ::unlink(name.c_str()); }

// An flock on the directory itself; closing the descriptor releases it.
std::optional<std::intptr_t> LockDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  return fd;
}

void UnlockDirectory(std::intptr_t lock) { ::close(static_cast<int>(lock)); }

}  // namespace qc::file_set_platform
