/*
 * Asks stat, which follows symbolic links, so a dangling link counts as absent.
 */
#include "config/file_exists.h"

#include <sys/stat.h>

namespace qc {

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace qc
