// Replacing a set of files on Windows: temporary files beside their targets, flushed, then
// moved into place with MoveFileExW while a named mutex per directory keeps two processes
// replacing the same set from mixing their files.
#include <windows.h>

#include <atomic>
#include <memory>
#include <set>

#include "files/file_set.h"
#include "files/private_access.h"
#include "files/temporary_files.h"
#include "support/system_error_text.h"
#include "support/text_forms.h"
#include "support/utf16.h"

namespace qc {
namespace {

Error systemError(const char* operation, const std::string& path, DWORD err) {
  return Error(Textf("%s %s: %s", {operation, path, SystemErrorText(err)}));
}

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// A temporary file beside its target, removed unless it was moved into place.
class Pending {
 public:
  explicit Pending(const FileContent& file) : target_(file.path) {}
  ~Pending() {
    if (!temp_.empty() && !renamed_) ::DeleteFileW(temp_.c_str());
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  MaybeError write(const FileContent& file) {
    HANDLE h = openTemp(file.mode);
    if (h == INVALID_HANDLE_VALUE) return systemError("open", target_, ::GetLastError());
    MaybeError err = writeAll(h, file.content);
    if (!::CloseHandle(h) && !err) err = systemError("close", target_, ::GetLastError());
    return err;
  }

  MaybeError commit() {
    if (!::MoveFileExW(temp_.c_str(), Utf8ToWide(target_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return systemError("rename", target_, ::GetLastError());
    }
    renamed_ = true;
    return std::nullopt;
  }

 private:
  HANDLE openTemp(FileMode mode) {
    static std::atomic<unsigned> counter{0};
    CreationAccess access(mode);
    const std::string prefix = TemporaryPrefix(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::wstring name = Utf8ToWide(prefix + std::to_string(counter++));
      HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, static_cast<SECURITY_ATTRIBUTES*>(access.Attributes()),
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        temp_ = name;
        return h;
      }
      if (::GetLastError() != ERROR_FILE_EXISTS) return INVALID_HANDLE_VALUE;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }

  MaybeError writeAll(HANDLE h, std::string_view content) {
    while (!content.empty()) {
      DWORD n = 0;
      const DWORD chunk = static_cast<DWORD>(content.size() < (1u << 30) ? content.size() : (1u << 30));
      if (!::WriteFile(h, content.data(), chunk, &n, nullptr)) return systemError("write", target_, ::GetLastError());
      content.remove_prefix(n);
    }
    if (!::FlushFileBuffers(h)) return systemError("sync", target_, ::GetLastError());
    return std::nullopt;
  }

  std::string target_;
  std::wstring temp_;
  bool renamed_ = false;
};

// The mutex name of a directory: its path, case folded, hashed (a name may hold no backslash).
std::wstring mutexName(const std::string& dir) {
  std::wstring path = Utf8ToWide(dir);
  ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  unsigned long long hash = 1469598103934665603ull;
  for (wchar_t c : path) {
    if (c == L'/') c = L'\\';
    hash = (hash ^ static_cast<unsigned long long>(c)) * 1099511628211ull;
  }
  return L"Local\\qel-containers-files-" + std::to_wstring(hash);
}

// Mutexes on the directories of a file set, held while its files are moved into place, so
// that two processes replacing the same set (two init runs at once) put theirs in place one
// after the other. Taken in path order, so two sets sharing directories cannot wait on each
// other.
class DirectoryLocks {
 public:
  explicit DirectoryLocks(const std::vector<FileContent>& files) {
    std::set<std::string> dirs;
    for (const FileContent& file : files) dirs.insert(directoryOf(file.path));
    for (const std::string& dir : dirs) {
      HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName(dir).c_str());
      if (!mutex) continue;
      const DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
      if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) held_.push_back(mutex);
      else ::CloseHandle(mutex);
    }
  }
  ~DirectoryLocks() {
    for (HANDLE mutex : held_) {
      ::ReleaseMutex(mutex);
      ::CloseHandle(mutex);
    }
  }
  DirectoryLocks(const DirectoryLocks&) = delete;
  DirectoryLocks& operator=(const DirectoryLocks&) = delete;

 private:
  std::vector<HANDLE> held_;
};

}  // namespace

MaybeError ReplaceFiles(const std::vector<FileContent>& files) {
  std::vector<std::unique_ptr<Pending>> pending;
  for (const FileContent& file : files) {
    pending.push_back(std::make_unique<Pending>(file));
    if (MaybeError err = pending.back()->write(file)) return err;
  }
  DirectoryLocks locks(files);
  for (auto& p : pending) {
    if (MaybeError err = p->commit()) return err;
  }
  // What an earlier run ended half-way through left beside the files goes now.
  for (const FileContent& file : files) RemoveLeftoverTemporaries(file.path);
  return std::nullopt;
}

}  // namespace qc
