// The Windows build links OpenSSL and libcurl in statically (scripts/build-windows builds
// them), so there is no library file to load: the libraries the program asks for by name are
// the linked-in ones, and their functions are found in the table below, made from the lists of
// transport/https_functions.h.
#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <string_view>

#include "transport/https_functions.h"
#include "transport/shared_library.h"

namespace qc {
namespace {

struct LinkedFunction {
  std::string_view library;  // the name the program loads it by, without its version suffix
  std::string_view name;
  void* address;
};

template <class Fn>
void* address(Fn* fn) {
  return reinterpret_cast<void*>(fn);
}

#define QC_LINKED_LIBCURL(member, function) {"libcurl", #function, address(&::function)},
#define QC_LINKED_LIBCRYPTO(member, function) {"libcrypto", #function, address(&::function)},
#define QC_LINKED_LIBSSL(member, function) {"libssl", #function, address(&::function)},
const LinkedFunction kLinked[] = {QC_LIBCURL_VERSION_FUNCTION(QC_LINKED_LIBCURL) QC_LIBCURL_FUNCTIONS(
    QC_LINKED_LIBCURL) QC_LIBCRYPTO_FUNCTIONS(QC_LINKED_LIBCRYPTO) QC_LIBSSL_FUNCTIONS(QC_LINKED_LIBSSL)};
#undef QC_LINKED_LIBCURL
#undef QC_LINKED_LIBCRYPTO
#undef QC_LINKED_LIBSSL

// "libcurl.so.4" and "libcurl" name the same library: the part before the first ".".
std::string_view libraryStem(std::string_view name) { return name.substr(0, name.find('.')); }

}  // namespace

Result<SharedLibraryHandle> OpenSharedLibrary(const std::string& name) {
  Result<SharedLibraryHandle> result;
  for (const LinkedFunction& fn : kLinked) {
    if (fn.library == libraryStem(name)) {
      result.value = const_cast<std::string_view*>(&fn.library);
      return result;
    }
  }
  result.error = Error("cannot load " + name + ": not linked into this program", ErrorKind::kLoad);
  return result;
}

Result<void*> FindSharedSymbol(SharedLibraryHandle library, const std::string& symbol) {
  Result<void*> result;
  const auto* wanted = static_cast<const std::string_view*>(library);
  for (const LinkedFunction& fn : kLinked) {
    if (wanted && fn.library == *wanted && fn.name == symbol) {
      result.value = fn.address;
      return result;
    }
  }
  result.error = Error("cannot find " + symbol + ": no such symbol", ErrorKind::kLoad);
  return result;
}

}  // namespace qc
