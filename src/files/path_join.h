// Joining and normalising file-system paths with the platform's separator.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace qc {

// The separator that joins path components ('/' on POSIX, '\\' on Windows), and every character
// that separates them when a path is read ("/" on POSIX; "\\/" on Windows, where both do). One
// definition per platform (path_separator_posix.cpp and path_separator_win32.cpp).
extern const char kPathSeparator;
extern const char* const kPathSeparators;

// Lexical normalisation: every separator becomes kPathSeparator, repeated separators collapse,
// "." segments drop, ".." removes the segment before it (and stays at the front of a relative
// path; vanishes after the root).
// The empty path becomes ".".
std::string CleanPath(std::string_view path);

// The non-empty parts put together with the separator, then cleaned; all parts empty gives "".
std::string JoinPath(std::initializer_list<std::string_view> parts);

}  // namespace qc
