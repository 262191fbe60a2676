// Joining and normalising file-system paths with "/" as the separator.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace qc {

inline constexpr char kPathSeparator = '/';

// Lexical normalisation: repeated separators collapse, "." segments drop, ".." removes the
// segment before it (and stays at the front of a relative path; vanishes after the root).
// The empty path becomes ".".
std::string CleanPath(std::string_view path);

// The non-empty parts put together with the separator, then cleaned; all parts empty gives "".
std::string JoinPath(std::initializer_list<std::string_view> parts);

}  // namespace qc
