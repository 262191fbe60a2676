#include "files/path_join.h"

namespace qc {

// Windows reads both separators; paths the program forms use the backslash.
const char kPathSeparator = '\\';
const char* const kPathSeparators = "\\/";

}  // namespace qc
