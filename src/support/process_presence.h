// Whether another process is still there, by its process number (process_presence_<platform>.cpp).
#pragma once

namespace qc {

// The number of this process, as other processes see it.
unsigned long CurrentProcessId();

// True only when no process with number `id` exists any more. A process that exists but may
// not be signalled or opened by us counts as present, and so does any doubt.
bool ProcessIsGone(unsigned long id);

}  // namespace qc
