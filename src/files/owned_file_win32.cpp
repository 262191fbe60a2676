// Owned files on Windows. The directory and the file are opened with
// FILE_FLAG_OPEN_REPARSE_POINT, so a link or junction is looked at, never followed, and checked
// on the opened handle: its attributes, its type, its owner and its access list. The directory's
// handle stays open, without sharing deletion, while the file is read or written, so the path
// keeps naming the directory that was checked. "Yours" is the process's user, or the owner the
// process gives what it creates (an elevated administrator's files belong to the
// administrators).
#include <windows.h>
#include <aclapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "files/file_set.h"
#include "files/owned_file.h"
#include "files/path_join.h"
#include "files/private_access.h"
#include "support/system_error_text.h"
#include "support/utf16.h"

namespace qc {
namespace {

// A handle, closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (ok()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE release() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

// The rights that let an account add, remove or change what a file or directory holds, or who
// may do so.
constexpr ACCESS_MASK kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                        FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                        GENERIC_ALL;

// A SID of the process's token (TokenUser or TokenOwner), copied.
std::vector<unsigned char> tokenSid(TOKEN_INFORMATION_CLASS which) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, which, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::vector<unsigned char> sid;
  if (size && ::GetTokenInformation(token, which, buffer.data(), size, &size)) {
    PSID found = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                    : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    if (found && ::IsValidSid(found)) {
      const auto* bytes = static_cast<const unsigned char*>(found);
      sid.assign(bytes, bytes + ::GetLengthSid(found));
    }
  }
  ::CloseHandle(token);
  return sid;
}

// Whether `sid` stands for this process's user.
bool isYours(PSID sid) {
  for (TOKEN_INFORMATION_CLASS which : {TokenUser, TokenOwner}) {
    std::vector<unsigned char> own = tokenSid(which);
    if (!own.empty() && ::EqualSid(sid, own.data())) return true;
  }
  return false;
}

// Whether an entry for `sid` may change things without letting anyone else in: the user, the
// system, the administrators (who may take any file anyway).
bool trusted(PSID sid) {
  return isYours(sid) || ::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

// Why the object of `h` is not the user's own or may be changed by others; empty when it is
// the user's alone.
std::string ownershipRefusal(HANDLE h) {
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD err = ::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                      nullptr, &list, nullptr, &descriptor);
  if (err != ERROR_SUCCESS) return SystemErrorText(err);
  std::string refusal;
  if (!owner || !isYours(owner)) {
    refusal = "not yours";
  } else if (!list) {
    refusal = "writable by others";  // no access list at all lets everyone in
  } else {
    for (DWORD i = 0; i < list->AceCount && refusal.empty(); ++i) {
      void* entry = nullptr;
      if (!::GetAce(list, i, &entry)) continue;
      const auto* header = static_cast<const ACE_HEADER*>(entry);
      // Denials only take rights away; an entry only passed on to what the directory holds
      // does not apply to the directory itself.
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
      if ((allowed->Mask & kChangingRights) && !trusted(&allowed->SidStart)) refusal = "writable by others";
    }
  }
  ::LocalFree(descriptor);
  return refusal;
}

bool isMissing(DWORD err) { return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND; }

// The directory `dir` opened without following a reparse point, owned by the user; a refusal
// otherwise. A directory writable by others is refused only when `mayBeOpen` is false. The
// handle lets the access list be changed when `forWriting`.
struct OpenedDir {
  HANDLE h = INVALID_HANDLE_VALUE;
  std::string refusal;
  DWORD error = ERROR_SUCCESS;
};

OpenedDir openOwnDirectory(const std::string& dir, bool mayBeOpen, bool forWriting) {
  const DWORD access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | (forWriting ? WRITE_DAC : 0);
  HANDLE h = ::CreateFileW(Utf8ToWide(dir).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    return {INVALID_HANDLE_VALUE, SystemErrorText(err), err};
  }
  Handle opened(h);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) {
    const DWORD err = ::GetLastError();
    return {INVALID_HANDLE_VALUE, SystemErrorText(err), err};
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return {INVALID_HANDLE_VALUE, "a link", ERROR_ACCESS_DENIED};
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return {INVALID_HANDLE_VALUE, "not a directory", ERROR_DIRECTORY};
  }
  std::string refusal = ownershipRefusal(h);
  if (refusal == "writable by others" && mayBeOpen) refusal.clear();
  if (!refusal.empty()) return {INVALID_HANDLE_VALUE, refusal, ERROR_ACCESS_DENIED};
  return {opened.release(), ""};  // kept open for the caller
}

// Up to `limit` + 1 bytes of `h`: one more than the limit says it is passed.
bool readAtMost(HANDLE h, std::size_t limit, std::string& content) {
  content.clear();
  char buf[4096];
  while (content.size() <= limit) {
    DWORD n = 0;
    if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) return false;
    if (n == 0) break;
    content.append(buf, n);
  }
  return true;
}

}  // namespace

OwnedFileRead ReadOwnedFile(const std::string& dir, const std::string& name, std::size_t limit) {
  const OpenedDir opened = openOwnDirectory(dir, false, false);
  if (opened.h == INVALID_HANDLE_VALUE) {
    if (isMissing(opened.error)) return {};
    return {std::nullopt, "directory " + dir + ": " + opened.refusal};
  }
  const Handle dirHandle(opened.h);
  // A directory in the file's place opens too (backup semantics), to be refused by its type.
  const Handle file(::CreateFileW(Utf8ToWide(JoinPath({dir, name})).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.ok()) {
    const DWORD err = ::GetLastError();
    if (isMissing(err)) return {};
    return {std::nullopt, SystemErrorText(err)};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) return {std::nullopt, SystemErrorText(::GetLastError())};
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return {std::nullopt, "a link"};
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || ::GetFileType(file.get()) != FILE_TYPE_DISK) {
    return {std::nullopt, "not a regular file"};
  }
  if (std::string refusal = ownershipRefusal(file.get()); !refusal.empty()) return {std::nullopt, refusal};
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
  if (size > limit) return {std::nullopt, tooLarge};
  std::string content;
  if (!readAtMost(file.get(), limit, content)) return {std::nullopt, SystemErrorText(::GetLastError())};
  if (content.size() > limit) return {std::nullopt, tooLarge};  // it grew since
  return {std::move(content), ""};
}

MaybeError WriteOwnedFile(const std::string& dir, const std::string& name, std::string_view content) {
  if (MaybeError err = MakeDirs(dir, 0700)) return err;
  const OpenedDir opened = openOwnDirectory(dir, true, true);
  if (opened.h == INVALID_HANDLE_VALUE) {
    return Error("open " + dir + ": " + opened.refusal,
                 opened.error == ERROR_ACCESS_DENIED ? ErrorKind::kPermission : ErrorKind::kIo);
  }
  const Handle dirHandle(opened.h);
  // The user's alone from here on, whatever list it had: the protected owner-only list that new
  // private directories get.
  CreationAccess access(0700);
  if (const auto* creation = static_cast<SECURITY_ATTRIBUTES*>(access.Attributes())) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    if (creation->lpSecurityDescriptor &&
        ::GetSecurityDescriptorDacl(creation->lpSecurityDescriptor, &present, &list, &defaulted) && present) {
      const DWORD err = ::SetSecurityInfo(dirHandle.get(), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, list, nullptr);
      if (err != ERROR_SUCCESS) return Error("chmod " + dir + ": " + SystemErrorText(err), ErrorKind::kIo);
    }
  }
  const std::string target = JoinPath({dir, name});
  // A new file (never opened through what is there) renamed over the name: a link or junction
  // in its place is replaced, not followed.
  if (ReplaceFailure failed = ReplaceSingleFile({target, std::string(content), 0600, true})) {
    return FileOperationError(failed.operation, target, ErrnoOfSystemError(failed.code));
  }
  return std::nullopt;
}

}  // namespace qc
