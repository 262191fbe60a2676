// Whether a file-system entry exists.
#pragma once

#include <string>

namespace qc {

// True when the entry at `path` (a file or a directory) can be queried; false otherwise,
// whatever the reason.
bool FileExists(const std::string& path);

}  // namespace qc
