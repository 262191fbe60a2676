/*
 * Looks paths up by their attributes, for a plain yes or no or for an answer that tells a missing
 * path from a failed query.
 */
#include <windows.h>

#include "files/file_exists.h"
#include "support/system_error_text.h"
#include "support/utf16.h"

namespace qc {
namespace {

DWORD attributesOf(const std::string& path) {
  const std::u16string name = Utf8ToUtf16(path);
  return ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(name.c_str()));
}

}  // namespace

bool FileExists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

PathPresence CheckPathPresence(const std::string& path) {
  if (attributesOf(path) != INVALID_FILE_ATTRIBUTES) return {};
  const DWORD err = ::GetLastError();
  // A missing last component gives the first code, a missing parent directory the second; a
  // refused access, for one, stays Unknown.
  const bool missing = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
  return {missing ? PathPresence::Missing : PathPresence::Unknown, "stat " + path + ": " + SystemErrorText(err)};
}

}  // namespace qc
