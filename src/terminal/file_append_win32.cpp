// Files opened for appending with append-only access, so each write lands at the file's end
// even when other processes append to it too; the handle is wrapped in a C runtime descriptor.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "support/system_error_text.h"
#include "support/utf16.h"
#include "terminal/file_append.h"

namespace qc {

int StandardErrorDescriptor() { return 2; }

int OpenForAppend(const std::string& path, int& error) {
  const std::u16string name = Utf8ToUtf16(path);
  SECURITY_ATTRIBUTES notInherited{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t*>(name.c_str()), FILE_APPEND_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &notInherited, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = ErrnoOfSystemError(::GetLastError());
    return -1;
  }
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    error = EMFILE;
    ::CloseHandle(h);
  }
  return fd;
}

}  // namespace qc
