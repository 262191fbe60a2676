// The platform's writes below the standard-output buffer (console_<platform>.cpp), used only
// by the buffer (stdout_buffer.cpp): the whole text straight to the descriptor, retrying on
// short writes. Each answers 0, or the system's error code (errno on POSIX, the last-error code
// on Windows) of the write that failed, for SystemErrorText.
#pragma once

#include <string_view>

namespace qc::console_platform {

unsigned long WriteToFd(int fd, std::string_view text);
unsigned long WriteToStdout(std::string_view text);
unsigned long WriteToStderr(std::string_view text);
// 0 while standard output may take a write; the system's error code that a write to it gives
// when it is known to take none (closed when the process started, or open for reading only).
unsigned long StdoutRefusesWrites();

}  // namespace qc::console_platform
