#include <dlfcn.h>

#include "transport/shared_library.h"

namespace qc {
namespace {

std::string lastDlError(const std::string& fallback) {
  const char* text = dlerror();
  return text ? text : fallback;
}

}  // namespace

// Lazy binding, as for the libraries a program is linked with: the functions of the library's
// own dependencies are bound when first called, not all at once (most are never called).
Result<SharedLibraryHandle> OpenSharedLibrary(const std::string& name) {
  Result<SharedLibraryHandle> result;
  result.value = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!result.value) result.error = Error("cannot load " + name + ": " + lastDlError("not found"), ErrorKind::kLoad);
  return result;
}

Result<void*> FindSharedSymbol(SharedLibraryHandle library, const std::string& symbol) {
  Result<void*> result;
  dlerror();
  result.value = dlsym(library, symbol.c_str());
  if (!result.value)
    result.error = Error("cannot find " + symbol + ": " + lastDlError("no such symbol"), ErrorKind::kLoad);
  return result;
}

}  // namespace qc
