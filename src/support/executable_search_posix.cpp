// The executable search of POSIX systems: a name holding "/" is used as it is; any other name
// is looked for in the absolute directories of PATH, in order.
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "support/error.h"
#include "support/process.h"
#include "support/process_platform.h"

namespace qc {
namespace {

std::string errnoText(int err) { return std::system_category().message(err); }

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

Result<std::string> LookPath(const std::string& name) {
  Result<std::string> result;
  if (name.find('/') != std::string::npos) {
    int err = process_platform::ExecutableStatus(name);
    if (err == 0) result.value = name;
    else
      result.error = Error("exec: " + quoted(name) + ": " + errnoText(err),
                           err == ENOENT ? ErrorKind::kNotExist : ErrorKind::kNone);
    return result;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (!name.empty() && start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    // Entries that depend on the working directory (empty or relative) are not searched, so a
    // program lying in whatever directory the user stands in is never picked up by accident.
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + name;
    if (process_platform::ExecutableStatus(candidate) == 0) {
      result.value = candidate;
      return result;
    }
  }
  result.error = Error("exec: " + quoted(name) + ": executable file not found in $PATH", ErrorKind::kNotExist);
  return result;
}

}  // namespace qc
