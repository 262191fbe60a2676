// libcurl, loaded on the first HTTPS exchange. Only the calls the HTTP client makes are
// resolved; the types and constants still come from libcurl's header.
#pragma once

#include <curl/curl.h>

#include "support/error.h"

namespace qc {

struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  void (*easy_cleanup)(CURL* handle);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
};

// The library with curl_global_init already called; loaded once per process, safe to call
// from several threads. The error says what could not be loaded.
Result<const CurlLibrary*> LoadCurlLibrary();

}  // namespace qc
