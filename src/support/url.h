// Percent-encoding of user-typed names before they go into a service address.
#pragma once

#include <string>
#include <string_view>

#include "support/error.h"

namespace qc {

// RFC 3986 unreserved characters stay; every other byte becomes %XX (upper-case hex).
std::string EncodePathSegment(std::string_view name);
std::string EncodeQueryValue(std::string_view value);

// A user's name as one path segment of a URL, percent-encoded. A name that is empty, "." or
// ".." is refused: a path reads it as no segment, the same level or the level above, so the
// request would address another resource than the one named.
Result<std::string> NameSegment(std::string_view name);

}  // namespace qc
