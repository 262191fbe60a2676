// libcurl, loaded on the first HTTPS exchange. Only the calls the HTTP client makes are
// resolved; the types and constants still come from libcurl's header. Every transfer is driven
// through a multi handle, which keeps the transfer's connection for the next one.
// The loaded library must be at least the oldest release that has every option and call the
// client uses (the hold-back of a request until the checks pass among them): an older one is
// refused when it is loaded, before any connection is made.
#pragma once

#include <curl/curl.h>

#include "support/error.h"

namespace qc {

struct CurlLibrary {
  curl_version_info_data* (*version_info)(CURLversion age);
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  void (*easy_cleanup)(CURL* handle);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  CURLM* (*multi_init)();
  CURLMcode (*multi_setopt)(CURLM* multi, CURLMoption option, ...);
  CURLMcode (*multi_add_handle)(CURLM* multi, CURL* handle);
  CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* handle);
  CURLMcode (*multi_perform)(CURLM* multi, int* running);
  CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd* extra, unsigned count, int timeoutMs, int* ready);
  CURLMcode (*multi_wakeup)(CURLM* multi);
  CURLMsg* (*multi_info_read)(CURLM* multi, int* left);
  CURLMcode (*multi_cleanup)(CURLM* multi);
};

// The oldest libcurl the client works with: "7.85.0" (CURLOPT_PROTOCOLS_STR; the connection
// callback CURLOPT_PREREQFUNCTION came in 7.80.0, certificates from memory in 7.77.0).
const char* OldestCurlVersion();

// Whether the release `versionNum` (libcurl's 0xXXYYZZ form) is new enough; `versionText` is
// what the library calls itself. The error names both versions.
MaybeError CheckCurlVersion(unsigned versionNum, const char* versionText);

// The library with curl_global_init already called; loaded once per process, safe to call
// from several threads. The error says what could not be loaded.
Result<const CurlLibrary*> LoadCurlLibrary();

}  // namespace qc
