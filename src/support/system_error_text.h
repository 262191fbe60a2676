// The platform's own error codes (errno on POSIX, the last-error code of the Windows calls) as
// text and as the nearest <cerrno> number, for the messages and error kinds of the file and
// process code. One implementation per platform (system_error_text_posix.cpp and
// system_error_text_win32.cpp).
#pragma once

#include <string>

namespace qc {

// The system's message for `code`, without a trailing newline or full stop added.
std::string SystemErrorText(unsigned long code);

// The <cerrno> number that stands for `code` (ENOENT, EACCES, EEXIST, ...); EIO when none fits.
int ErrnoOfSystemError(unsigned long code);

}  // namespace qc
