// Comparing dotted version texts.
#pragma once

#include <string_view>

namespace qc {

// -1, 0 or 1 as v1 is below, equal to or above v2. Components split at "." compare as texts
// byte by byte (so "10" sorts before "9"); trailing components of exactly "0" do not count.
int CompareVersion(std::string_view v1, std::string_view v2);

}  // namespace qc
