#include "support/process_presence.h"

#include <windows.h>

#include <limits>

namespace qc {

unsigned long CurrentProcessId() { return ::GetCurrentProcessId(); }

bool ProcessIsGone(unsigned long id) {
  if (id == 0 || id > std::numeric_limits<DWORD>::max()) return false;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  // No such process gives ERROR_INVALID_PARAMETER; a refusal means it exists.
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  // A process that ended stays openable while anyone holds a handle to it.
  DWORD code = 0;
  const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  ::CloseHandle(process);
  return ended;
}

}  // namespace qc
