#include "support/process_setup.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

namespace qc {

// Windows has no file-size limit signal: a write beyond a limit already fails with an error.
void IgnoreFileSizeLimitSignal() {}

// The C runtime opens the standard streams in text mode, which writes "\r\n" for "\n".
void UseBinaryStandardStreams() {
  for (std::FILE* stream : {stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

}  // namespace qc
