/*
 * Closes through the C runtime, which also closes the underlying handle.
 */
#include <io.h>

#include <cerrno>

#include "support/unique_descriptor.h"

namespace qc {

int CloseDescriptor(int fd) { return ::_close(fd) == 0 ? 0 : errno; }

}  // namespace qc
