#include "support/process_setup.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

namespace qc {

// The C runtime's descriptors 0-2 are bound to the process's standard handles when it starts;
// sockets and files opened later are handles of their own and never become one of those
// descriptors, so a closed standard stream stays closed.
void HoldClosedStandardDescriptors() {}

// Windows has no file-size limit signal: a write beyond a limit already fails with an error.
void IgnoreFileSizeLimitSignal() {}

// The C runtime opens the standard streams in text mode, which writes "\r\n" for "\n".
void UseBinaryStandardStreams() {
  for (std::FILE* stream : {stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

}  // namespace qc
