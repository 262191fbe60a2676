// The POSIX system calls of files/file_io_platform.h: open/read, mkdir, stat/lstat and chmod.
#include "files/file_io_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qc::file_io_platform {

// Bytes are appended, so content must come in empty; a 10000-byte file typically takes reads of
// 8192, 1808 and 0.
Failure ReadFile(const std::string& path, std::string& content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {"open", errno};
  Failure failure;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal cut in before any byte was read, so the same read is repeated.
      if (errno == EINTR) continue;
      failure = {"read", errno};
      content.clear();
      break;
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return failure;
}

int CreateDirectory(const std::string& dir, FileMode mode) {
  // The umask still clears bits here: 0777 under 022 makes 0755.
  return ::mkdir(dir.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself; stat would report its target instead.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<FileMode> PermissionBits(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Drops the file type but keeps setuid, setgid and sticky: 0100644 becomes 0644.
  return static_cast<FileMode>(st.st_mode & 07777);
}

int SetPermissionBits(const std::string& path, FileMode mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

}  // namespace qc::file_io_platform
