// Loading a shared library while the program runs, and finding its functions. Libraries that
// only some commands need (the HTTPS stack) are loaded on first use instead of at start-up,
// where every command, the metadata answer and help included, would pay for them.
#pragma once

#include <initializer_list>
#include <string>

#include "support/error.h"

namespace qc {

// An opaque handle of a loaded library; the library stays loaded for the life of the process.
using SharedLibraryHandle = void*;

// Loads the library named `name` (a file name looked up the platform's usual way, or a path).
Result<SharedLibraryHandle> OpenSharedLibrary(const std::string& name);

// The address of the function `symbol` of a loaded library, or an error naming it.
Result<void*> FindSharedSymbol(SharedLibraryHandle library, const std::string& symbol);

// Sets the function pointer `out` to the function `symbol` of a loaded library.
template <class Fn>
MaybeError FindSharedFunction(SharedLibraryHandle library, const std::string& symbol, Fn& out) {
  Result<void*> found = FindSharedSymbol(library, symbol);
  if (!found.ok()) return found.error;
  out = reinterpret_cast<Fn>(found.value);
  return std::nullopt;
}

// The first error of several lookups, or none: finding every function a table needs and
// reporting the first one missing.
inline MaybeError FirstError(std::initializer_list<MaybeError> lookups) {
  for (const MaybeError& e : lookups)
    if (e) return e;
  return std::nullopt;
}

}  // namespace qc
