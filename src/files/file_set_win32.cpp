// The Windows calls of files/file_set_platform.h: a new file made with CreateFileW (private
// modes as an owner-only access list, a mode without write bits as the read-only attribute),
// WriteFile and FlushFileBuffers, MoveFileExW to put it in place, and a named mutex per
// directory as the directory's lock.
#include <windows.h>

#include "files/file_set_platform.h"
#include "files/private_access.h"
#include "support/utf16.h"

namespace qc::file_set_platform {
namespace {

Failure failed(const char* operation) { return {operation, ::GetLastError()}; }

Failure writeAll(HANDLE h, std::string_view content) {
  while (!content.empty()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(content.size() < (1u << 30) ? content.size() : (1u << 30));
    if (!::WriteFile(h, content.data(), chunk, &n, nullptr)) return failed("write");
    if (n == 0) return {"write", ERROR_WRITE_FAULT};  // no progress and no reason
    content.remove_prefix(n);
  }
  if (!::FlushFileBuffers(h)) return failed("sync");
  return {};
}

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

}  // namespace

NewFile WriteNewFile(const std::string& name, const FileContent& file) {
  NewFile made;
  CreationAccess access(file.mode);
  // A handle opened for writing writes whatever the read-only attribute says.
  const DWORD attributes = (file.mode & 0222) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  HANDLE h = ::CreateFileW(Utf8ToWide(name).c_str(), GENERIC_WRITE, 0,
                           static_cast<SECURITY_ATTRIBUTES*>(access.Attributes()), CREATE_NEW, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    made.failure = failed("open");
    made.nameTaken = made.failure.code == ERROR_FILE_EXISTS;
    return made;
  }
  made.created = true;
  made.failure = writeAll(h, file.content);
  if (!::CloseHandle(h) && !made.failure) made.failure = failed("close");
  return made;
}

Failure MoveIntoPlace(const std::string& from, const std::string& to, const std::string&) {
  if (!::MoveFileExW(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return failed("rename");
  }
  return {};
}

// A read-only file is deleted only once it is made writable.
void RemoveFile(const std::string& name) {
  const std::wstring wide = Utf8ToWide(name);
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileW(wide.c_str());
}

// The named mutex of the directory, owned until UnlockDirectory; a mutex whose owner ended
// without releasing it (WAIT_ABANDONED) is taken over.
std::optional<std::intptr_t> LockDirectory(const std::string& dir) {
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName(dir).c_str());
  if (!mutex) return std::nullopt;
  const DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return reinterpret_cast<std::intptr_t>(mutex);
  ::CloseHandle(mutex);
  return std::nullopt;
}

void UnlockDirectory(std::intptr_t lock) {
  HANDLE mutex = reinterpret_cast<HANDLE>(lock);
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
}

}  // namespace qc::file_set_platform
