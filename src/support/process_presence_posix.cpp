#include "support/process_presence.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace qc {

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

bool ProcessIsGone(unsigned long id) {
  // 0 and numbers beyond pid_t would address process groups or nothing at all.
  if (id == 0 || id > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return false;
  // Signal 0 only asks whether the process exists; EPERM says it does, as another user's.
  return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

}  // namespace qc
