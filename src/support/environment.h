// The process's environment variables. Reading is the same everywhere (environment.cpp);
// setting has one implementation per platform (environment_posix.cpp).
#pragma once

#include <string>

namespace qc {

// The value of `name`; empty when it is not set.
std::string EnvironmentValue(const char* name);

// Sets `name` to `value` in the process's environment, replacing any value it had; child
// processes started afterwards inherit it.
void SetEnvironmentVariable(const std::string& name, const std::string& value);

}  // namespace qc
