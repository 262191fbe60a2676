/*
 * Looks paths up with stat, so a symbolic link whose target is gone counts as missing.
 */
#include "files/file_exists.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qc {

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

PathPresence CheckPathPresence(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return {};
  // Saved first, since building the message may overwrite errno.
  const int err = errno;
  return {err == ENOENT ? PathPresence::Missing : PathPresence::Unknown, "stat " + path + ": " + std::strerror(err)};
}

}  // namespace qc
