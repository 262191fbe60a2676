// Windows last-error codes: FormatMessageW's text (English where the system has it), and the
// <cerrno> number the neutral file code tells its error kinds by.
#include <windows.h>

#include <cerrno>

#include "support/system_error_text.h"
#include "support/utf16.h"

namespace qc {

std::string SystemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // The system allocates the message buffer, which has to go back through LocalFree. Messages with
  // placeholders such as %1 keep them as text, since no insert arguments are passed.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // With the allocate flag the call expects the address of the pointer, hence the cast. A system
  // without US English messages returns 0 here, and language 0 below lets it choose one it has.
  DWORD n = ::FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (n == 0) n = ::FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  // wchar_t is 16 bits wide on Windows, so the units can be taken over as UTF-16 one for one.
  if (n != 0 && buffer) text.assign(reinterpret_cast<const char16_t*>(buffer), n);
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
  // A code without a message still gives a usable text: 99999 would read "error 99999".
  if (text.empty()) return "error " + std::to_string(code);
  return Utf16ToUtf8(text);
}

int ErrnoOfSystemError(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    // A file that another process holds open or locked counts as refused access, the same kind as
    // missing rights.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

}  // namespace qc
