/*
 * Gives path cleaning and joining the slash as only separator.
 */
#include "files/path_join.h"

namespace qc {

const char kPathSeparator = '/';
const char* const kPathSeparators = "/";

}  // namespace qc
