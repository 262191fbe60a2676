// Whether a file-system entry exists. One implementation per platform (file_exists_posix.cpp).
#pragma once

#include <string>

namespace qc {

// True when the entry at `path` (a file or a directory) can be queried; false otherwise,
// whatever the reason.
bool FileExists(const std::string& path);

// What a look at one path found.
struct [[nodiscard]] PathPresence {
  enum Kind { Present, Missing, Unknown };
  Kind kind = Present;
  // When not Present: the look-up's message, "stat <path>: <system text>".
  std::string error;
};

// Whether the entry at `path` exists, is missing, or could not be queried (and why).
PathPresence CheckPathPresence(const std::string& path);

}  // namespace qc
