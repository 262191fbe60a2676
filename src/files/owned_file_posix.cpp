// Owned files on POSIX systems. The directory is opened once (O_NOFOLLOW) and checked on its
// descriptor; everything after that happens relative to it, so a path swapped meanwhile changes
// nothing. A file is looked at with fstatat before it is opened: only a regular file is opened at
// all (O_NOFOLLOW | O_NONBLOCK, so not even a file swapped for a FIFO in between can hold the
// read), and the opened descriptor is checked again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "files/file_io.h"
#include "files/owned_file.h"
#include "files/path_join.h"
#include "files/temporary_files.h"
#include "support/interruptions.h"
#include "support/unique_descriptor.h"

namespace qc {
namespace {

bool writableByOthers(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Why the file with status `st` does not count, or nothing when it does.
const char* fileRefusal(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a link";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_uid != ::geteuid()) return "not yours";
  if (writableByOthers(st)) return "writable by others";
  return nullptr;
}

// The directory `dir` opened without following a link at its end, owned by the user; a
// refusal (a few words) otherwise. A directory writable by others is refused only when
// `mayBeOpen` is false.
struct OpenedDir {
  int fd = -1;
  std::string refusal;
  int error = 0;  // the system's error number behind the refusal, when there is one
};

OpenedDir openOwnDirectory(const std::string& dir, bool mayBeOpen) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    if (err == ELOOP || (err == ENOTDIR && ::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) {
      return {-1, "a link", err};
    }
    if (err == ENOTDIR) return {-1, "not a directory", err};
    return {-1, std::strerror(err), err};
  }
  UniqueDescriptor opened(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {-1, std::strerror(errno), errno};
  if (st.st_uid != ::geteuid()) return {-1, "not yours", EPERM};
  if (!mayBeOpen && writableByOthers(st)) return {-1, "writable by others", EPERM};
  return {opened.release(), ""};
}

// Up to `limit` + 1 bytes of `fd`: one more than the limit says it is passed.
bool readAtMost(int fd, std::size_t limit, std::string& content) {
  content.clear();
  char buf[4096];
  while (content.size() <= limit) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    content.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

OwnedFileRead ReadOwnedFile(const std::string& dir, const std::string& name, std::size_t limit) {
  const OpenedDir opened = openOwnDirectory(dir, false);
  if (opened.fd < 0) {
    if (opened.error == ENOENT) return {};
    return {std::nullopt, "directory " + dir + ": " + opened.refusal};
  }
  const UniqueDescriptor dirFd(opened.fd);
  struct stat before {};
  if (::fstatat(dirFd.get(), name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return {std::nullopt, std::strerror(errno)};
  }
  if (const char* refusal = fileRefusal(before)) return {std::nullopt, refusal};
  const UniqueDescriptor fd(
      ::openat(dirFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return {};
    return {std::nullopt, errno == ELOOP ? "a link" : std::strerror(errno)};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return {std::nullopt, std::strerror(errno)};
  if (const char* refusal = fileRefusal(st)) return {std::nullopt, refusal};
  const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
  if (static_cast<std::uintmax_t>(st.st_size) > limit) return {std::nullopt, tooLarge};
  std::string content;
  if (!readAtMost(fd.get(), limit, content)) return {std::nullopt, std::strerror(errno)};
  if (content.size() > limit) return {std::nullopt, tooLarge};  // it grew since
  return {std::move(content), ""};
}

MaybeError WriteOwnedFile(const std::string& dir, const std::string& name, std::string_view content) {
  if (MaybeError err = MakeDirs(dir, 0700)) return err;
  const OpenedDir opened = openOwnDirectory(dir, true);
  if (opened.fd < 0)
    return Error("open " + dir + ": " + opened.refusal,
                 opened.error == EPERM ? ErrorKind::kPermission : ErrorKind::kIo);
  const UniqueDescriptor dirFd(opened.fd);
  // The user's alone from here on, whatever mode it had: nothing another user puts in it later
  // can be found there.
  if (::fchmod(dirFd.get(), 0700) != 0) return FileOperationError("chmod", dir, errno);

  const std::string target = JoinPath({dir, name});
  const std::string prefix = TemporaryPrefix(target);
  const std::string tempPrefix = prefix.substr(prefix.find_last_of(kPathSeparators) + 1);
  static std::atomic<unsigned> counter{0};
  const InterruptionsDeferred deferred;
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = tempPrefix + std::to_string(counter++);
    fd = ::openat(dirFd.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return FileOperationError("open", target, errno);
  }
  if (fd < 0) return FileOperationError("open", target, EEXIST);
  UniqueDescriptor file(fd);
  const auto fail = [&](const char* op) {
    const int err = errno;
    ::unlinkat(dirFd.get(), tmp.c_str(), 0);
    return FileOperationError(op, target, err);
  };
  // Exactly 0600, whatever the file-creation mask took away.
  if (::fchmod(file.get(), 0600) != 0) return fail("chmod");
  if (!writeAll(file.get(), content)) return fail("write");
  if (::fsync(file.get()) != 0) return fail("sync");
  if (::close(file.release()) != 0) return fail("close");
  if (::renameat(dirFd.get(), tmp.c_str(), dirFd.get(), name.c_str()) != 0) return fail("rename");
  (void)::fsync(dirFd.get());  // the rename made durable; a failure leaves the file in place
  RemoveLeftoverTemporaries(target);
  return std::nullopt;
}

}  // namespace qc
