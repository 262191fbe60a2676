// The executable search of Windows: a name holding a drive or a separator is used as it is;
// any other name is looked for in the absolute directories of PATH (";"-separated), in order.
// A name without one of the extensions of PATHEXT (".com;.exe;.bat;.cmd" when unset) is tried
// with each of them, in order; the working directory is not searched.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/error.h"
#include "support/process.h"
#include "support/process_platform.h"

namespace qc {
namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<std::string> executableExtensions() {
  const char* value = std::getenv("PATHEXT");
  std::vector<std::string> extensions;
  for (const std::string& ext : split(value && *value ? value : ".com;.exe;.bat;.cmd", ';'))
    if (ext.size() > 1 && ext[0] == '.') extensions.push_back(lower(ext));
  return extensions;
}

bool hasExtension(const std::string& file, const std::vector<std::string>& extensions) {
  const size_t dot = file.find_last_of(".\\/:");
  if (dot == std::string::npos || file[dot] != '.') return false;
  const std::string ext = lower(file.substr(dot));
  for (const std::string& e : extensions)
    if (e == ext) return true;
  return false;
}

// The file `file` names with one of the extensions, or the reason there is none (<cerrno>).
int findExecutable(const std::string& file, const std::vector<std::string>& extensions, std::string& found) {
  int err = ENOENT;
  if (hasExtension(file, extensions)) {
    err = process_platform::ExecutableStatus(file);
    if (err == 0) {
      found = file;
      return 0;
    }
  }
  for (const std::string& ext : extensions) {
    if (process_platform::ExecutableStatus(file + ext) == 0) {
      found = file + ext;
      return 0;
    }
  }
  return err;
}

bool isAbsolute(const std::string& dir) {
  if (dir.size() >= 3 && dir[1] == ':' && (dir[2] == '\\' || dir[2] == '/')) return true;
  return dir.size() >= 2 && (dir[0] == '\\' || dir[0] == '/') && (dir[1] == '\\' || dir[1] == '/');
}

}  // namespace

Result<std::string> LookPath(const std::string& name) {
  Result<std::string> result;
  const std::vector<std::string> extensions = executableExtensions();
  if (name.find_first_of(":\\/") != std::string::npos) {
    int err = findExecutable(name, extensions, result.value);
    if (err != 0) {
      result.error = Error("exec: " + quoted(name) + ": " + std::strerror(err),
                           err == ENOENT ? ErrorKind::kNotExist : ErrorKind::kNone);
    }
    return result;
  }
  const char* path = std::getenv("PATH");
  for (std::string dir : split(path && !name.empty() ? path : "", ';')) {
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    if (!isAbsolute(dir)) continue;
    const char last = dir.back();
    if (findExecutable(dir + (last == '\\' || last == '/' ? "" : "\\") + name, extensions, result.value) == 0) {
      return result;
    }
  }
  result.value.clear();
  result.error = Error("exec: " + quoted(name) + ": executable file not found in %PATH%", ErrorKind::kNotExist);
  return result;
}

}  // namespace qc
