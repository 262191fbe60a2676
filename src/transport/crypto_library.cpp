/*
 * Opens the two OpenSSL shared libraries at run time and fills one process-wide table with the
 * functions looked up in them. The first step to fail ends the load with its error. The public
 * loader runs this once and gives each caller a copy of the outcome, so a failed load is not tried
 * again.
 */
#include "transport/crypto_library.h"

#include <mutex>

#include "transport/shared_library.h"

namespace qc {
namespace {

// The sonames of OpenSSL 3, which the build compiles against.
constexpr const char* kLibcrypto = "libcrypto.so.3";
constexpr const char* kLibssl = "libssl.so.3";

Result<const CryptoLibrary*> loadCrypto() {
  static CryptoLibrary crypto;
  Result<const CryptoLibrary*> result;
  Result<SharedLibraryHandle> library = OpenSharedLibrary(kLibcrypto);
  if (!library.ok()) {
    result.error = library.error;
    return result;
  }
  Result<SharedLibraryHandle> tls = OpenSharedLibrary(kLibssl);
  if (!tls.ok()) {
    result.error = tls.error;
    return result;
  }
  SharedLibraryHandle h = library.value, ssl = tls.value;
#define QC_FIND_CRYPTO(member, function) FindSharedFunction(h, #function, crypto.member),
#define QC_FIND_SSL(member, function) FindSharedFunction(ssl, #function, crypto.member),
  // Every lookup in the braced list runs before FirstError picks an error; the table is handed out
  // only when none failed.
  if (MaybeError e = FirstError({QC_LIBCRYPTO_FUNCTIONS(QC_FIND_CRYPTO) QC_LIBSSL_FUNCTIONS(QC_FIND_SSL)})) {
    result.error = e;
    return result;
  }
#undef QC_FIND_CRYPTO
#undef QC_FIND_SSL
  result.value = &crypto;
  return result;
}

}  // namespace

Result<const CryptoLibrary*> LoadCryptoLibrary() {
  static std::once_flag once;
  static Result<const CryptoLibrary*> loaded;
  std::call_once(once, [] { loaded = loadCrypto(); });
  return loaded;
}

}  // namespace qc
