// Decoding UTF-8 one sequence at a time, for the writers that escape or mark invalid bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace qc {

// The length of the valid UTF-8 sequence at s[i] with its code point in `cp`, or 0 when the
// byte starts none: overlong forms, surrogates and values past U+10FFFF count as invalid.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp);

}  // namespace qc
