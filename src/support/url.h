// Percent-encoding of user-typed names before they go into a service address.
#pragma once

#include <string>
#include <string_view>

namespace qc {

// RFC 3986 unreserved characters stay; every other byte becomes %XX (upper-case hex).
std::string EncodePathSegment(std::string_view name);
std::string EncodeQueryValue(std::string_view value);

}  // namespace qc
