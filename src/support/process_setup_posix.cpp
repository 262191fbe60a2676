#include "support/process_setup.h"

#include <csignal>

namespace qc {

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void UseBinaryStandardStreams() {}

}  // namespace qc
