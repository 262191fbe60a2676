/*
 * Wraps setenv, whose final 1 makes it overwrite an existing value.
 */
#include "support/environment.h"

#include <stdlib.h>

namespace qc {

void SetEnvironmentVariable(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace qc
