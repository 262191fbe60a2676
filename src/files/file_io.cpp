// Whole-file reads, directories and atomic replacement: paths, messages and the order of the
// steps. The system calls are in file_io_<platform>.cpp behind files/file_io_platform.h; a
// replacement goes through the engine of file sets (files/file_set.h).
#include "files/file_io.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "files/file_io_platform.h"
#include "files/file_set.h"
#include "files/path_join.h"
#include "support/system_error_text.h"

namespace qc {
namespace {

// The file a write to `path` should replace: the final target when `path` is a symbolic link.
std::string writeTarget(const std::string& path) {
  if (!file_io_platform::IsSymbolicLink(path)) return path;
  std::error_code ec;
  auto resolved = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : resolved.string();
}

}  // namespace

Error FileOperationError(const char* op, const std::string& path, int err) {
  const ErrorKind kind = err == ENOENT                     ? ErrorKind::kNotExist
                         : (err == EACCES || err == EPERM) ? ErrorKind::kPermission
                                                           : ErrorKind::kIo;
  return Error(std::string(op) + " " + path + ": " + std::strerror(err), kind);
}

Result<std::string> ReadWholeFile(const std::string& path) {
  Result<std::string> result;
  if (file_io_platform::Failure failed = file_io_platform::ReadFile(path, result.value)) {
    result.error = FileOperationError(failed.operation, path, failed.error);
  }
  return result;
}

MaybeError MakeDirs(const std::string& dir, FileMode mode) {
  std::string clean = CleanPath(dir);
  std::string prefix;
  size_t pos = 0;
  while (pos <= clean.size()) {
    size_t end = clean.find(kPathSeparator, pos);
    if (end == std::string::npos) end = clean.size();
    prefix = clean.substr(0, end);
    pos = end + 1;
    if (prefix.empty() || prefix == ".") continue;
    int err = file_io_platform::CreateDirectory(prefix, mode);
    if (err == 0) continue;
    if (err == EEXIST && file_io_platform::IsDirectory(prefix)) continue;
    return FileOperationError("mkdir", prefix, err == EEXIST ? ENOTDIR : err);
  }
  return std::nullopt;
}

MaybeError MakePrivateDirs(const std::string& root, const std::string& dir) {
  if (MaybeError err = MakeDirs(dir, 0700)) return err;
  const std::string top = CleanPath(root);
  const std::string clean = CleanPath(dir);
  const bool under = clean == top || (clean.starts_with(top) && clean[top.size()] == kPathSeparator);
  if (!under) return Error("mkdir " + dir + ": not under " + root);
  // From `root` down, each component of `dir` below it in turn.
  std::string path = top;
  size_t pos = top.size();
  for (;;) {
    std::optional<FileMode> mode = file_io_platform::PermissionBits(path);
    if (mode != FileMode{0700}) {
      if (int err = file_io_platform::SetPermissionBits(path, 0700)) return FileOperationError("chmod", path, err);
    }
    if (pos >= clean.size()) return std::nullopt;
    size_t end = clean.find(kPathSeparator, pos + 1);
    if (end == std::string::npos) end = clean.size();
    path = clean.substr(0, end);
    pos = end;
  }
}

MaybeError WriteFileAtomically(const std::string& path, std::string_view content, FileMode newFileMode) {
  const std::string target = writeTarget(path);
  // Exactly the mode the file had, or `newFileMode`, whatever the file-creation mask.
  const FileMode mode = file_io_platform::PermissionBits(target).value_or(newFileMode);
  if (ReplaceFailure failed = ReplaceSingleFile({target, std::string(content), mode, true})) {
    return FileOperationError(failed.operation, path, ErrnoOfSystemError(failed.code));
  }
  return std::nullopt;
}

}  // namespace qc
