/*
 * Supplies the POSIX descriptors that records are appended to.
 */
#include "terminal/file_append.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qc {

int StandardErrorDescriptor() { return STDERR_FILENO; }

int OpenForAppend(const std::string& path, int& error) {
  // O_APPEND puts each write at the file's current end.
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) error = errno;
  return fd;
}

}  // namespace qc
