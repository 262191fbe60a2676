// File identity on Windows: the file opened for its attributes alone (links followed), its
// final path, size, last write and change times in 100-nanosecond units, and the file number as
// volume serial number and file index.
#include <windows.h>

#include <string_view>

#include "files/file_identity.h"
#include "support/utf16.h"

namespace qc {
namespace {

std::string ticks(LARGE_INTEGER time) { return std::to_string(static_cast<long long>(time.QuadPart)); }

// The final path of the open file, without the "\\?\" prefix the call puts before it.
std::optional<std::string> finalPath(HANDLE h) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      std::wstring_view name = buffer;
      if (name.starts_with(L"\\\\?\\UNC\\")) {
        return "\\\\" + Utf16ToUtf8(std::u16string(name.begin() + 8, name.end()));
      }
      if (name.starts_with(L"\\\\?\\")) name.remove_prefix(4);
      return Utf16ToUtf8(std::u16string(name.begin(), name.end()));
    }
    buffer.assign(n, L'\0');  // n is the size needed, its terminator included
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  HANDLE h = ::CreateFileW(Utf8ToWide(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  std::optional<std::string> canonical = finalPath(h);
  if (canonical && ::GetFileInformationByHandle(h, &info) &&
      ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    identity.emplace();
    identity->canonicalPath = std::move(*canonical);
    identity->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity->modified = ticks(basic.LastWriteTime);
    identity->changed = ticks(basic.ChangeTime);
    identity->fileNumber = std::to_string(info.dwVolumeSerialNumber) + ":" +
                           std::to_string((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
  }
  ::CloseHandle(h);
  return identity;
}

}  // namespace qc
