// Stored sets on Windows, where a directory link needs rights a user may lack. `dir` is a plain
// directory. A replacement, holding the set's named mutex throughout, fills a new sibling
// "<dir>.new-XXXXXX", moves `dir` aside to "<dir>.old-XXXXXX" and the new directory into its
// place (two renames), and removes the old one. Readers take the same mutex while they read,
// so they see the whole set before or the whole set after a replacement, never a part of each. A process
// killed between the two renames leaves "<dir>.old-*" beside a missing `dir`: the next
// replacement takes it back before it starts. Programs that read the files themselves (the
// Docker CLI) are given `dir`, whose files change only while the mutex is held.
#include <windows.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "files/private_access.h"
#include "files/stored_set.h"
#include "support/interruptions.h"
#include "support/system_error_text.h"
#include "support/text_forms.h"
#include "support/utf16.h"

namespace qc {
namespace {

Error systemError(const char* operation, const std::string& path, DWORD err) {
  const ErrorKind kind = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? ErrorKind::kNotExist
                         : err == ERROR_ACCESS_DENIED                               ? ErrorKind::kPermission
                                                                                    : ErrorKind::kIo;
  return Error(Textf("%s %s: %s", {operation, path, SystemErrorText(err)}), kind);
}

std::string token() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  std::string out(6, 'x');
  for (char& c : out) c = kLetters[pick() % (sizeof kLetters - 1)];
  return out;
}

// The set's mutex, held for as long as the object lives. Its name is the path, case folded and
// hashed (a mutex name may hold no backslash).
class SetLock {
 public:
  explicit SetLock(const std::string& dir) {
    std::wstring path = Utf8ToWide(dir);
    ::CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
    const size_t hash = std::hash<std::wstring>{}(path);
    const std::wstring name = L"Local\\qel-containers-set-" + std::to_wstring(hash);
    mutex_ = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex_) {
      const DWORD waited = ::WaitForSingleObject(mutex_, INFINITE);
      held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
  }
  ~SetLock() {
    if (held_) ::ReleaseMutex(mutex_);
    if (mutex_) ::CloseHandle(mutex_);
  }
  SetLock(const SetLock&) = delete;
  SetLock& operator=(const SetLock&) = delete;

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

bool isDirectory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes a directory of set files (no sub-directories); errors are ignored, as what is left
// is removed by a later replacement.
void removeSetDirectory(const std::string& dir) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(Utf8ToWide(dir + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      ::DeleteFileW((Utf8ToWide(dir) + L"\\" + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(Utf8ToWide(dir).c_str());
}

// The siblings "<dir><infix>*" that an earlier replacement left, by full path.
std::vector<std::string> leftovers(const std::string& dir, const char* infix) {
  std::vector<std::string> paths;
  const size_t slash = dir.find_last_of("\\/");
  const std::string parent = slash == std::string::npos ? "." : dir.substr(0, slash);
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(Utf8ToWide(dir + infix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return paths;
  do {
    const std::u16string name(found.cFileName, found.cFileName + ::lstrlenW(found.cFileName));
    paths.push_back(parent + "\\" + Utf16ToUtf8(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return paths;
}

MaybeError writeFile(const std::string& path, const StoredFile& file) {
  CreationAccess access(file.mode);
  HANDLE h =
      ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, 0, static_cast<SECURITY_ATTRIBUTES*>(access.Attributes()),
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return systemError("open", path, ::GetLastError());
  MaybeError err;
  std::string_view left = file.content;
  while (!left.empty() && !err) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(left.size() < (1u << 30) ? left.size() : (1u << 30));
    if (!::WriteFile(h, left.data(), chunk, &n, nullptr) || n == 0) err = systemError("write", path, ::GetLastError());
    else left.remove_prefix(n);
  }
  if (!err && !::FlushFileBuffers(h)) err = systemError("sync", path, ::GetLastError());
  if (!::CloseHandle(h) && !err) err = systemError("close", path, ::GetLastError());
  return err;
}

}  // namespace

MaybeError ReplaceStoredSet(const std::string& dir, const std::vector<StoredFile>& files) {
  const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(dir).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return systemError("mkdir", dir, ERROR_DIRECTORY);
  }
  // Held for the whole replacement, as on POSIX: the clean-up of leftovers below must never
  // meet the new directory of a replacement still writing its files, or it removes some of
  // them and that replacement puts an incomplete set in place.
  SetLock lock(dir);
  // From the lock on, as on POSIX: a Ctrl-C while the files are written takes effect once the
  // new directory is in place or removed again, never with it half-written beside the set.
  const InterruptionsDeferred deferred;
  const std::string fresh = dir + ".new-" + token();
  CreationAccess privateDirectory(0700);
  if (!::CreateDirectoryW(Utf8ToWide(fresh).c_str(),
                          static_cast<SECURITY_ATTRIBUTES*>(privateDirectory.Attributes()))) {
    return systemError("mkdir", fresh, ::GetLastError());
  }
  for (const StoredFile& file : files) {
    if (MaybeError err = writeFile(fresh + "\\" + file.name, file)) {
      removeSetDirectory(fresh);
      return err;
    }
  }

  // A set moved aside by a replacement that was killed before its second rename comes back.
  for (const std::string& old : leftovers(dir, ".old-")) {
    if (!isDirectory(dir)) ::MoveFileExW(Utf8ToWide(old).c_str(), Utf8ToWide(dir).c_str(), 0);
    else removeSetDirectory(old);
  }
  for (const std::string& unused : leftovers(dir, ".new-")) {
    if (unused != fresh) removeSetDirectory(unused);
  }
  const std::string aside = dir + ".old-" + token();
  const bool hadSet = isDirectory(dir);
  if (hadSet && !::MoveFileExW(Utf8ToWide(dir).c_str(), Utf8ToWide(aside).c_str(), 0)) {
    const DWORD err = ::GetLastError();
    removeSetDirectory(fresh);
    return systemError("rename", dir, err);
  }
  if (!::MoveFileExW(Utf8ToWide(fresh).c_str(), Utf8ToWide(dir).c_str(), 0)) {
    const DWORD err = ::GetLastError();
    if (hadSet) ::MoveFileExW(Utf8ToWide(aside).c_str(), Utf8ToWide(dir).c_str(), 0);
    removeSetDirectory(fresh);
    return systemError("rename", fresh, err);
  }
  if (hadSet) removeSetDirectory(aside);
  return std::nullopt;
}

std::vector<Result<std::string>> ReadStoredSet(const std::string& dir, const std::vector<std::string>& names) {
  SetLock lock(dir);
  std::vector<Result<std::string>> contents;
  for (const std::string& name : names) {
    contents.push_back(ReadWholeFile(dir + "\\" + name));
  }
  return contents;
}

std::string StoredSetLocation(const std::string& dir) { return dir; }

}  // namespace qc
