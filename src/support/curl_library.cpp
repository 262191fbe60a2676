/*
 * Opens libcurl at run time and fills a table of function pointers that the rest of the program
 * calls through. The first caller of LoadCurlLibrary does the work under a once flag; later
 * callers get the stored outcome. The table is static, so the pointer handed out stays valid until
 * the process ends.
 */
#include "support/curl_library.h"

#include <mutex>

#include "support/shared_library.h"

namespace qc {
namespace {

// The soname of the OpenSSL flavour of libcurl, which the build compiles against.
constexpr const char* kLibcurl = "libcurl.so.4";

// Must run only once, since it writes the shared table without a lock; call_once below sees to
// that. On an error the value stays null, so callers have to test the error first.
Result<const CurlLibrary*> load() {
  static CurlLibrary curl;
  Result<const CurlLibrary*> result;
  Result<SharedLibraryHandle> library = OpenSharedLibrary(kLibcurl);
  if (!library.ok()) {
    result.error = library.error;
    return result;
  }
  SharedLibraryHandle h = library.value;
  // A braced list evaluates all its elements in order, so every lookup runs even after one has
  // failed.
  if (MaybeError e = FirstError({FindSharedFunction(h, "curl_global_init", curl.global_init),
                                 FindSharedFunction(h, "curl_easy_init", curl.easy_init),
                                 FindSharedFunction(h, "curl_easy_setopt", curl.easy_setopt),
                                 FindSharedFunction(h, "curl_easy_perform", curl.easy_perform),
                                 FindSharedFunction(h, "curl_easy_cleanup", curl.easy_cleanup),
                                 FindSharedFunction(h, "curl_easy_strerror", curl.easy_strerror),
                                 FindSharedFunction(h, "curl_slist_append", curl.slist_append),
                                 FindSharedFunction(h, "curl_slist_free_all", curl.slist_free_all),
                                 FindSharedFunction(h, "curl_easy_getinfo", curl.easy_getinfo),
                                 FindSharedFunction(h, "curl_multi_init", curl.multi_init),
                                 FindSharedFunction(h, "curl_multi_setopt", curl.multi_setopt),
                                 FindSharedFunction(h, "curl_multi_add_handle", curl.multi_add_handle),
                                 FindSharedFunction(h, "curl_multi_remove_handle", curl.multi_remove_handle),
                                 FindSharedFunction(h, "curl_multi_perform", curl.multi_perform),
                                 FindSharedFunction(h, "curl_multi_poll", curl.multi_poll),
                                 FindSharedFunction(h, "curl_multi_wakeup", curl.multi_wakeup),
                                 FindSharedFunction(h, "curl_multi_info_read", curl.multi_info_read),
                                 FindSharedFunction(h, "curl_multi_cleanup", curl.multi_cleanup)})) {
    result.error = e;
    return result;
  }
  // libcurl wants its global set-up done before other calls and without other threads in it; doing
  // it inside the once-only load meets both.
  curl.global_init(CURL_GLOBAL_DEFAULT);
  result.value = &curl;
  return result;
}

}  // namespace

Result<const CurlLibrary*> LoadCurlLibrary() {
  static std::once_flag once;
  static Result<const CurlLibrary*> loaded;
  // A failed load is remembered too: later calls return the same error without trying again.
  std::call_once(once, [] { loaded = load(); });
  return loaded;
}

}  // namespace qc
