// File identity on POSIX systems: realpath and stat, times in nanoseconds, the file number as
// device and inode.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "files/file_identity.h"

namespace qc {
namespace {

std::string nanoseconds(const struct timespec& time) {
  return std::to_string(static_cast<long long>(time.tv_sec)) + "." + std::to_string(time.tv_nsec);
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  struct stat st;
  if (::stat(resolved.get(), &st) != 0) return std::nullopt;
  FileIdentity identity;
  identity.canonicalPath = resolved.get();
  identity.size = static_cast<std::uint64_t>(st.st_size);
  identity.modified = nanoseconds(st.st_mtim);
  identity.changed = nanoseconds(st.st_ctim);
  identity.fileNumber = std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                        std::to_string(static_cast<unsigned long long>(st.st_ino));
  return identity;
}

}  // namespace qc
