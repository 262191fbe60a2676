/*
 * Copies a variable's value; getenv's null for an unset name becomes "".
 */
#include "support/environment.h"

#include <cstdlib>

namespace qc {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace qc
