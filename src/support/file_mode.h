// Permission bits of a file, in the neutral form the public headers use: the POSIX bits
// (0755, 0600, ...); each platform's file code maps them onto its own.
#pragma once

#include <cstdint>

namespace qc {

using FileMode = std::uint32_t;

}  // namespace qc
