// Stored sets on POSIX systems. `dir` is a symbolic link to a sibling directory
// ".<name>.set-XXXXXX" that holds the files (the link's target is relative, so a home that is
// moved keeps working). A replacement fills a new sibling, makes a link ".<name>.tmp-XXXXXX" to
// it and renames that link over `dir`: one step that a reader sees entirely or not at all. The
// previous set is removed afterwards.
//
// Readers open the directory once and read every file relative to it, so all files come from
// the set the link named at that moment; a set that a replacement removes under a reader is read
// again through the new link.
//
// Replacements of one `dir` hold an exclusive lock on the parent directory for their whole
// work, so the clean-up of leftovers never meets a replacement under way. A `dir` that is a
// directory of its own (a set stored before sets were kept this way) is exchanged for the link
// in one step where the system can, else moved aside just before the link takes its place.
#include "files/stored_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "support/interruptions.h"
#include "support/unique_descriptor.h"

namespace qc {
namespace {

constexpr const char* kSetInfix = ".set-";
constexpr const char* kLinkInfix = ".tmp-";
constexpr size_t kTokenLength = 6;  // as mkdtemp's "XXXXXX"
// A reader whose set was removed under it reads again; each retry follows a completed
// replacement, so this bounds only a reader that loses to several replacements in a row.
constexpr int kReadAttempts = 4;

// `dir` split into the directory that holds it and its own name.
struct Place {
  std::string parent, name;
};

Place placeOf(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return {".", dir};
  return {slash == 0 ? "/" : dir.substr(0, slash), dir.substr(slash + 1)};
}

bool isTokenChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Whether `entry` is "." + name + infix + a token: a name only this file gives.
bool isOwnEntry(const std::string& entry, const std::string& name, const char* infix) {
  const std::string prefix = "." + name + infix;
  if (entry.size() != prefix.size() + kTokenLength || entry.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < entry.size(); ++i) {
    if (!isTokenChar(entry[i])) return false;
  }
  return true;
}

std::string randomToken() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  std::string token;
  for (size_t i = 0; i < kTokenLength; ++i) token += kChars[pick(generator)];
  return token;
}

// Removes the entry `entry` of the directory `parentFd`: a file or link, or a directory with
// the files in it. Failures are left for the next clean-up.
void removeEntry(int parentFd, const std::string& entry) {
  struct stat st {};
  if (::fstatat(parentFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlinkat(parentFd, entry.c_str(), 0);
    return;
  }
  const int fd = ::openat(parentFd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(listing)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  for (const std::string& n : names) ::unlinkat(fd, n.c_str(), 0);
  ::closedir(listing);
  ::unlinkat(parentFd, entry.c_str(), AT_REMOVEDIR);
}

// Removes every set and link of `name` in `parentFd` but `keep`: the set just replaced, and
// what a process killed in the middle of a replacement left.
void removeLeftovers(int parentFd, const std::string& name, const std::string& keep) {
  const int fd = ::fcntl(parentFd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return;
  }
  ::rewinddir(listing);
  std::vector<std::string> leftovers;
  while (dirent* e = ::readdir(listing)) {
    const std::string entry = e->d_name;
    if (entry == keep) continue;
    if (isOwnEntry(entry, name, kSetInfix) || isOwnEntry(entry, name, kLinkInfix)) leftovers.push_back(entry);
  }
  ::closedir(listing);
  for (const std::string& entry : leftovers) removeEntry(parentFd, entry);
}

MaybeError writeAll(int fd, const std::string& content, const std::string& path) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileOperationError("write", path, errno);
    if (n == 0) return FileOperationError("write", path, EIO);
    p += n;
    left -= static_cast<size_t>(n);
  }
  return std::nullopt;
}

// Writes every file into the new, still unlinked directory `setName` and flushes them all.
MaybeError fillSet(int parentFd, const std::string& setName, const std::string& dir,
                   const std::vector<StoredFile>& files) {
  UniqueDescriptor set(::openat(parentFd, setName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!set.valid()) return FileOperationError("open", dir, errno);
  // The owner's alone, whatever the file-creation mask left of mkdtemp's 0700.
  if (::fchmod(set.get(), 0700) != 0) return FileOperationError("chmod", dir, errno);
  for (const StoredFile& file : files) {
    const std::string path = dir + "/" + file.name;
    UniqueDescriptor fd(
        ::openat(set.get(), file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return FileOperationError("open", path, errno);
    if (::fchmod(fd.get(), static_cast<mode_t>(file.mode)) != 0) return FileOperationError("chmod", path, errno);
    if (MaybeError err = writeAll(fd.get(), file.content, path)) return err;
    if (::fsync(fd.get()) != 0) return FileOperationError("sync", path, errno);
  }
  if (::fsync(set.get()) != 0) return FileOperationError("sync", dir, errno);
  return std::nullopt;
}

// A new link in `parentFd` to `setName`; its name, or the error.
Result<std::string> makeLink(int parentFd, const std::string& name, const std::string& setName,
                             const std::string& dir) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string linkName = "." + name + kLinkInfix + randomToken();
    if (::symlinkat(setName.c_str(), parentFd, linkName.c_str()) == 0) return {linkName, std::nullopt};
    if (errno != EEXIST) return {"", FileOperationError("symlink", dir, errno)};
  }
  return {"", FileOperationError("symlink", dir, EEXIST)};
}

// Puts the link `linkName` in the place of `name`, which is missing, a link, or a directory of
// its own (left under a leftover's name for the clean-up).
MaybeError swapIn(int parentFd, const std::string& linkName, const std::string& name, const std::string& dir) {
  struct stat st {};
  const bool ownDirectory = ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
  if (!ownDirectory) {
    if (::renameat(parentFd, linkName.c_str(), parentFd, name.c_str()) != 0)
      return FileOperationError("rename", dir, errno);
    return std::nullopt;
  }
#ifdef RENAME_EXCHANGE
  if (::renameat2(parentFd, linkName.c_str(), parentFd, name.c_str(), RENAME_EXCHANGE) == 0) return std::nullopt;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return FileOperationError("rename", dir, errno);
#endif
  const std::string aside = "." + name + kLinkInfix + randomToken();
  if (::renameat(parentFd, name.c_str(), parentFd, aside.c_str()) != 0) return FileOperationError("rename", dir, errno);
  if (::renameat(parentFd, linkName.c_str(), parentFd, name.c_str()) != 0) {
    const int err = errno;
    ::renameat(parentFd, aside.c_str(), parentFd, name.c_str());
    return FileOperationError("rename", dir, err);
  }
  return std::nullopt;
}

// Holds an exclusive lock on a directory while it lives (closing the descriptor releases it).
class DirectoryLock {
 public:
  explicit DirectoryLock(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
};

// Whether `dir` names another directory than `pinned` now (or none).
bool replacedSince(int pinned, const std::string& dir) {
  struct stat was {
  }, now{};
  if (::fstat(pinned, &was) != 0 || ::stat(dir.c_str(), &now) != 0) return true;
  return was.st_dev != now.st_dev || was.st_ino != now.st_ino;
}

Result<std::string> readAt(int dirFd, const std::string& name, const std::string& path) {
  Result<std::string> result;
  UniqueDescriptor fd(::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    result.error = FileOperationError("open", path, errno);
    return result;
  }
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.value.clear();
      result.error = FileOperationError("read", path, errno);
      return result;
    }
    if (n == 0) return result;
    result.value.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

MaybeError ReplaceStoredSet(const std::string& dir, const std::vector<StoredFile>& files) {
  const Place place = placeOf(dir);
  if (place.name.empty() || place.name == "." || place.name == ".." || place.name == "/") {
    return FileOperationError("replace", dir, EINVAL);
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
    return FileOperationError("replace", dir, ENOTDIR);
  }
  UniqueDescriptor parent(::open(place.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.valid()) return FileOperationError("open", place.parent, errno);
  DirectoryLock lock(parent.get());
  const InterruptionsDeferred deferred;

  std::string setPath = place.parent + "/." + place.name + kSetInfix + "XXXXXX";
  if (!::mkdtemp(setPath.data())) return FileOperationError("mkdir", dir, errno);
  const std::string setName = placeOf(setPath).name;
  if (MaybeError err = fillSet(parent.get(), setName, dir, files)) {
    removeEntry(parent.get(), setName);
    return err;
  }
  Result<std::string> link = makeLink(parent.get(), place.name, setName, dir);
  if (link.error) {
    removeEntry(parent.get(), setName);
    return link.error;
  }
  if (MaybeError err = swapIn(parent.get(), link.value, place.name, dir)) {
    removeEntry(parent.get(), link.value);
    removeEntry(parent.get(), setName);
    return err;
  }
  (void)::fsync(parent.get());  // the new link itself made durable; a failure leaves it in place
  removeLeftovers(parent.get(), place.name, setName);
  return std::nullopt;
}

std::vector<Result<std::string>> ReadStoredSet(const std::string& dir, const std::vector<std::string>& names) {
  std::vector<Result<std::string>> results(names.size());
  for (int attempt = 1;; ++attempt) {
    UniqueDescriptor set(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!set.valid()) {
      const int err = errno;
      for (size_t i = 0; i < names.size(); ++i)
        results[i] = {"", FileOperationError("open", dir + "/" + names[i], err)};
      return results;
    }
    bool missing = false;
    for (size_t i = 0; i < names.size(); ++i) {
      results[i] = readAt(set.get(), names[i], dir + "/" + names[i]);
      if (results[i].error && results[i].error->kind == ErrorKind::kNotExist) missing = true;
    }
    if (!missing || attempt >= kReadAttempts || !replacedSince(set.get(), dir)) return results;
  }
}

std::string StoredSetLocation(const std::string& dir) {
  const Place place = placeOf(dir);
  char target[PATH_MAX];
  const ssize_t n = ::readlink(dir.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return dir;
  const std::string setName(target, static_cast<size_t>(n));
  if (!isOwnEntry(setName, place.name, kSetInfix)) return dir;
  return place.parent + "/" + setName;
}

}  // namespace qc
