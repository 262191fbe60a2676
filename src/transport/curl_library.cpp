/*
 * Loads libcurl at run time in stages: open the library, find its version call, check the release,
 * find the other calls, then run the global set-up. The first stage to fail ends the load with its
 * error. The outcome, good or bad, is kept for the process and copied to each caller.
 */
#include "transport/curl_library.h"

#include <mutex>

#include "build_settings.h"
#include "transport/shared_library.h"
#include "support/text_forms.h"

namespace qc {
namespace {

// The soname of the OpenSSL flavour of libcurl, which the build compiles against.
constexpr const char* kLibcurl = "libcurl.so.4";

// "7.85.0" as libcurl numbers its releases: 0x075500.
unsigned versionNumber(const char* text) {
  unsigned parts[3] = {0, 0, 0};
  int at = 0;
  // A third dot or any other character ends the parse, so "7.85.0-DEV" counts as 7.85.0; parts not
  // given stay 0, so "8" counts as 8.0.0.
  for (const char* c = text; *c && at < 3; ++c) {
    if (*c == '.') ++at;
    else if (*c >= '0' && *c <= '9') parts[at] = parts[at] * 10 + static_cast<unsigned>(*c - '0');
    else break;
  }
  return parts[0] << 16 | parts[1] << 8 | parts[2];
}

Result<const CurlLibrary*> loadCurl() {
  static CurlLibrary curl;
  Result<const CurlLibrary*> result;
  Result<SharedLibraryHandle> library = OpenSharedLibrary(kLibcurl);
  if (!library.ok()) {
    result.error = library.error;
    return result;
  }
  SharedLibraryHandle h = library.value;
  // The release first: an older library may lack calls found below, and must not be used even
  // where it has them all.
#define QC_FIND(member, function) FindSharedFunction(h, #function, curl.member),
  if (MaybeError e = FirstError({QC_LIBCURL_VERSION_FUNCTION(QC_FIND)})) {
    result.error = e;
    return result;
  }
  const curl_version_info_data* info = curl.version_info(CURLVERSION_NOW);
  // Without version data the number is 0, which sorts below every real release and is refused.
  if (MaybeError e = CheckCurlVersion(info ? info->version_num : 0, info && info->version ? info->version : "")) {
    result.error = e;
    return result;
  }
  if (MaybeError e = FirstError({QC_LIBCURL_FUNCTIONS(QC_FIND)})) {
    result.error = e;
    return result;
  }
#undef QC_FIND
  if (CURLcode code = curl.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    result.error = Error(Textf("libcurl cannot be set up: %s", {curl.easy_strerror(code)}));
    return result;
  }
  result.value = &curl;
  return result;
}

}  // namespace

const char* OldestCurlVersion() { return settings::kOldestLibcurl; }

MaybeError CheckCurlVersion(unsigned versionNum, const char* versionText) {
  if (versionNum >= versionNumber(OldestCurlVersion())) return std::nullopt;
  const std::string named = versionText && *versionText ? versionText : "of an unknown release";
  return Error(Textf("the installed libcurl %s is too old: %s or later is needed", {named, OldestCurlVersion()}));
}

Result<const CurlLibrary*> LoadCurlLibrary() {
  static std::once_flag once;
  static Result<const CurlLibrary*> loaded;
  // Threads arriving during the first load wait here until it ends, so global_init runs once and
  // the result is read without a lock.
  std::call_once(once, [] { loaded = loadCurl(); });
  return loaded;
}

}  // namespace qc
