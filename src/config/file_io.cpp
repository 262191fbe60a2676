/*
 * Reads whole files, creates directory chains and replaces files through POSIX calls, reporting
 * failures as errors whose kind comes from errno. A write goes to a temporary file beside the
 * target, is synced, and only then renamed over it, so a reader sees either the old content or the
 * new. Until the rename, a failure removes the temporary file and leaves the target as it was.
 */
#include "config/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "config/path_join.h"

namespace qc {
namespace {

Error systemError(const char* op, const std::string& path, int err) {
  const char* kind = err == ENOENT ? kErrNotExist : (err == EACCES || err == EPERM) ? kErrPermission : kErrIo;
  return Error(std::string(op) + " " + path + ": " + std::strerror(err), kind);
}

std::string parentDir(const std::string& path) {
  size_t slash = path.find_last_of(kPathSeparator);
  if (slash == std::string::npos) return ".";
  // For "/config.json" the parent is the root itself; cutting at the slash would give an empty
  // name.
  if (slash == 0) return std::string(1, kPathSeparator);
  return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of(kPathSeparator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write to `path` should replace: the final target when `path` is a symbolic link.
std::string writeTarget(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself. Renaming onto a link would replace the link and leave the file
  // behind it unchanged.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::error_code ec;
  auto resolved = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : resolved.string();
}

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      // A signal arrived before anything was written; the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // No progress and no errno of its own: EIO is set so that the caller reports a real error and
    // the loop cannot spin.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Makes the rename itself durable by syncing the directory entry. Failures are ignored because the
// new file is already in place by then.
void syncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<std::string> ReadWholeFile(const std::string& path) {
  Result<std::string> result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = systemError("open", path, errno);
    return result;
  }
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = systemError("read", path, errno);
      // A partly read file must not pass for its content.
      result.value.clear();
      break;
    }
    if (n == 0) break;
    result.value.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return result;
}

MaybeError MakeDirs(const std::string& dir, mode_t mode) {
  std::string clean = CleanPath(dir);
  std::string prefix;
  size_t pos = 0;
  while (pos <= clean.size()) {
    size_t end = clean.find(kPathSeparator, pos);
    if (end == std::string::npos) end = clean.size();
    prefix = clean.substr(0, end);
    // Steps past the separator, so "/a/b" gives the prefixes "" (skipped), "/a" and "/a/b".
    pos = end + 1;
    if (prefix.empty() || prefix == ".") continue;
    if (::mkdir(prefix.c_str(), mode) == 0) continue;
    int err = errno;
    struct stat st;
    // An existing directory, or a link to one, is fine, also when another process has just created
    // it.
    if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return systemError("mkdir", prefix, err == EEXIST ? ENOTDIR : err);
  }
  return std::nullopt;
}

MaybeError WriteFileAtomically(const std::string& path, std::string_view content, mode_t newFileMode) {
  const std::string target = writeTarget(path);
  const std::string dir = parentDir(target);

  mode_t mode = newFileMode;
  struct stat st;
  // An existing file keeps its permission bits; newFileMode counts only for a new one.
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

  // The temporary file lies in the target's directory because rename cannot cross file systems.
  std::string tmp = dir + kPathSeparator + "." + baseName(target) + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return systemError("open", path, errno);

  auto fail = [&](const char* op) {
    // Saved first, since close and unlink may change errno.
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return systemError(op, path, err);
  };
  if (::fchmod(fd, mode) != 0) return fail("chmod");
  if (!writeAll(fd, content)) return fail("write");
  if (::fsync(fd) != 0) return fail("sync");
  int closed = ::close(fd);
  // Keeps fail() from closing the descriptor a second time.
  fd = -1;
  if (closed != 0) return fail("close");
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail("rename");
  syncDir(dir);
  return std::nullopt;
}

}  // namespace qc
