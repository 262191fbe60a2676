// The Windows calls of files/file_io_platform.h: CreateFileW/ReadFile, CreateDirectoryW, and
// the file attributes and access lists. Private modes (no bit for the group and others) become
// an owner-only access list; failures come back as <cerrno> numbers.
#include <windows.h>
#include <aclapi.h>

#include <cerrno>

#include "files/file_io_platform.h"
#include "files/private_access.h"
#include "support/system_error_text.h"
#include "support/utf16.h"

// <windows.h> names CreateDirectoryW so; the function of file_io_platform.h keeps its name.
#undef CreateDirectory

namespace qc::file_io_platform {
namespace {

Failure lastFailure(const char* operation) { return {operation, ErrnoOfSystemError(::GetLastError())}; }

DWORD attributesOf(const std::string& path) { return ::GetFileAttributesW(Utf8ToWide(path).c_str()); }

// Whether the access list of `path` is protected, that is, set for the file alone.
bool hasOwnAccessList(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring name = Utf8ToWide(path);
  if (::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const bool isProtected =
      ::GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED) != 0;
  ::LocalFree(descriptor);
  return isProtected;
}

}  // namespace

Failure ReadFile(const std::string& path, std::string& content) {
  HANDLE h =
      ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastFailure("open");
  Failure failure;
  char buf[8192];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      failure = lastFailure("read");
      content.clear();
      break;
    }
    if (n == 0) break;
    content.append(buf, n);
  }
  ::CloseHandle(h);
  return failure;
}

int CreateDirectory(const std::string& dir, FileMode mode) {
  CreationAccess access(mode);
  if (::CreateDirectoryW(Utf8ToWide(dir).c_str(), static_cast<SECURITY_ATTRIBUTES*>(access.Attributes()))) return 0;
  const int err = ErrnoOfSystemError(::GetLastError());
  // A drive ("C:") or a share's root cannot be created but is there.
  return err != EEXIST && IsDirectory(dir) ? EEXIST : err;
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsSymbolicLink(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Windows keeps no permission bits: a file with an access list of its own counts as private
// (0600), any other as 0666, without the write bits when it is read-only.
std::optional<FileMode> PermissionBits(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  FileMode mode = hasOwnAccessList(path) ? 0600 : 0666;
  if (attributes & FILE_ATTRIBUTE_READONLY) mode &= ~FileMode{0222};
  return mode;
}

// Windows keeps no permission bits: an owner-only mode gives the existing entry the protected
// access list naming the owner alone that new private entries get; other modes leave its list
// as it is. A file's read-only attribute follows the owner's write bit.
int SetPermissionBits(const std::string& path, FileMode mode) {
  std::wstring name = Utf8ToWide(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoOfSystemError(::GetLastError());
  CreationAccess access(mode);
  if (const auto* creation = static_cast<SECURITY_ATTRIBUTES*>(access.Attributes())) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    if (!::GetSecurityDescriptorDacl(creation->lpSecurityDescriptor, &present, &list, &defaulted))
      return ErrnoOfSystemError(::GetLastError());
    const DWORD err = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, list, nullptr);
    if (err != ERROR_SUCCESS) return ErrnoOfSystemError(err);
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DWORD wanted =
        (mode & 0200) ? (attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) : (attributes | FILE_ATTRIBUTE_READONLY);
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    if (wanted != attributes && !::SetFileAttributesW(name.c_str(), wanted))
      return ErrnoOfSystemError(::GetLastError());
  }
  return 0;
}

}  // namespace qc::file_io_platform
