// The process's environment variables. One implementation per platform (environment_posix.cpp).
#pragma once

#include <string>

namespace qc {

// Sets `name` to `value` in the process's environment, replacing any value it had; child
// processes started afterwards inherit it.
void SetEnvironmentVariable(const std::string& name, const std::string& value);

}  // namespace qc
