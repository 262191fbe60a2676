// One HTTPS exchange on libcurl. Each call makes its own easy handle; the connection is its
// own too unless the request names a connection pool (transport/connection_pool.h), whose
// holders are used by one exchange at a time, so the function may run on several threads at
// once. The transfer is driven under the time limits by transport/transfer_loop.h.
// libcurl is loaded on the first exchange (transport/curl_library.h), so commands that send
// nothing do not pay for loading it and its many dependencies at start-up.
#include "transport/http_client.h"

#include <cctype>
#include <memory>
#include <string_view>

#include "transport/connection_pool.h"
#include "transport/curl_library.h"
#include "support/environment.h"
#include "transport/system_roots.h"
#include "support/text_forms.h"
#include "transport/transfer_loop.h"

namespace qc {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The reason phrase a server may leave out (HTTP/2 never sends one).
const char* standardReason(int code) {
  switch (code) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Request Entity Too Large";
    case 414:
      return "Request URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Requested Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 507:
      return "Insufficient Storage";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

// What the callbacks collect. A new status line starts a new response (after a 1xx, or a
// proxy's CONNECT answer), so everything of the earlier one is dropped.
struct Collected {
  explicit Collected(const HttpRequest& r) : request(r) {}
  const HttpRequest& request;
  HttpResponse response;
  bool decided = false;  // whether the body is streamed was asked
  bool streaming = false;
  bool tooLarge = false;   // the body went beyond the request's bound
  bool unwritten = false;  // the stream's writer refused a piece
};

}  // namespace

void ReserveAnnouncedBody(std::string& body, std::string_view lengthText, size_t limit) {
  size_t length = 0;
  for (char ch : lengthText) {
    if (!std::isdigit(static_cast<unsigned char>(ch)) || length > limit) return;
    length = length * 10 + static_cast<size_t>(ch - '0');
  }
  if (!lengthText.empty() && length <= limit) body.reserve(length);
}

std::string ReplyTooLargeDetail(size_t limit) {
  constexpr size_t kMiB = size_t{1} << 20;
  const std::string size =
      limit != 0 && limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB" : std::to_string(limit) + " bytes";
  return "the reply is larger than " + size + ", the most that is read";
}

namespace {

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* c = static_cast<Collected*>(user);
  std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    c->response = HttpResponse{};
    c->decided = false;
    // "HTTP/1.1 201 Created": the version, the code, then the reason phrase (maybe empty).
    auto firstBlank = line.find(' ');
    auto rest = firstBlank == std::string_view::npos ? std::string_view{} : line.substr(firstBlank + 1);
    auto secondBlank = rest.find(' ');
    int code = 0;
    for (char ch : rest.substr(0, secondBlank)) {
      if (!std::isdigit(static_cast<unsigned char>(ch))) break;
      code = code * 10 + (ch - '0');
    }
    auto reason = secondBlank == std::string_view::npos ? std::string_view{} : trim(rest.substr(secondBlank + 1));
    c->response.code = code;
    c->response.statusLine = std::to_string(code) + " " + std::string(reason.empty() ? standardReason(code) : reason);
    return size * count;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    c->response.headers.emplace_back(CanonicalHeaderName(trim(line.substr(0, colon))),
                                     std::string(trim(line.substr(colon + 1))));
    const auto& [name, value] = c->response.headers.back();
    if (name == "Content-Length") ReserveAnnouncedBody(c->response.body, value, c->request.bodyLimit);
  }
  return size * count;
}

// Returning less than was given makes libcurl end the exchange with a write error.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* c = static_cast<Collected*>(user);
  const size_t n = size * count;
  const BodyStream& stream = c->request.stream;
  if (!c->decided) {
    c->decided = true;
    if (stream.wantsResponse) c->streaming = stream.write && stream.wantsResponse(c->response);
    else c->streaming = stream.wants && stream.write && stream.wants(c->response.code);
  }
  if (c->streaming) {
    if (stream.write(std::string_view(data, n))) return n;
    c->unwritten = true;
    return 0;
  }
  if (n > c->request.bodyLimit - c->response.body.size()) {
    c->tooLarge = true;
    return 0;
  }
  c->response.body.append(data, n);
  return n;
}

struct EasyDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* h) const { curl->easy_cleanup(h); }
};
struct ListDeleter {
  const CurlLibrary* curl;
  void operator()(curl_slist* l) const { curl->slist_free_all(l); }
};

// libcurl's TLS context callback: runs the request's set-up on the new context.
CURLcode onTlsContext(CURL*, void* tlsContext, void* user) {
  const auto& setUp = *static_cast<const std::function<bool(void*)>*>(user);
  return setUp(tlsContext) ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

// Sets the options of one transfer and keeps the first one libcurl refused: a transfer is
// never started with an option missing (a time limit, a protocol restriction, the trust).
class OptionSetter {
 public:
  OptionSetter(const CurlLibrary& curl, CURL* easy) : curl_(curl), easy_(easy) {}
  template <class T>
  void operator()(CURLoption option, T value) {
    const CURLcode code = curl_.easy_setopt(easy_, option, value);
    if (code != CURLE_OK)
      Fail(Textf("libcurl refused option %v: %s", {static_cast<long>(option), curl_.easy_strerror(code)}));
  }
  void Fail(std::string why) {
    if (!failed_) failed_ = std::move(why);
  }
  const std::optional<std::string>& failed() const { return failed_; }

 private:
  const CurlLibrary& curl_;
  CURL* easy_;
  std::optional<std::string> failed_;
};

bool hasHeader(const HttpRequest& request, std::string_view canonicalName) {
  for (const auto& [name, value] : request.headers)
    if (CanonicalHeaderName(name) == canonicalName) return true;
  return false;
}

// Method and body. Every method but GET and HEAD carries its (possibly empty) body with a
// Content-Length.
void setMethod(OptionSetter& set, const HttpRequest& request) {
  if (request.method == "GET" && request.body.empty()) {
    set(CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else {
    set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_POSTFIELDS, request.body.data());
  }
}

// The request's headers as libcurl's list, with libcurl's own form content type and "Expect"
// switched off.
std::unique_ptr<curl_slist, ListDeleter> headerList(const CurlLibrary& curl, OptionSetter& set,
                                                    const HttpRequest& request) {
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    // "Name;" is libcurl's way of sending a header with an empty value.
    std::string line = CanonicalHeaderName(name) + (value.empty() ? ";" : ": " + value);
    list = curl.slist_append(list, line.c_str());
    if (!list) set.Fail("out of memory");
  }
  if (!hasHeader(request, "Content-Type")) list = curl.slist_append(list, "Content-Type:");
  list = curl.slist_append(list, "Expect:");
  return std::unique_ptr<curl_slist, ListDeleter>(list, ListDeleter{&curl});
}

// Who the server must be and who this client is: server verification is always on, against the
// caller's decoded CA, the given CA alone or the trusted roots; the client identity goes with it
// when there is one. Blobs are copied by libcurl as they are set.
void setTrust(const CurlLibrary& curl, CURL* h, OptionSetter& set, const HttpRequest& request) {
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // The caller's decoded identity and CA, when it has them and libcurl takes the hook.
  // (A TLS library other than OpenSSL refuses the hook: a refusal here is not a failure.)
  const bool decodedIdentity = request.setUpTls &&
                               curl.easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, onTlsContext) == CURLE_OK &&
                               curl.easy_setopt(h, CURLOPT_SSL_CTX_DATA, &request.setUpTls) == CURLE_OK;
  curl_blob caBlob{};
  if (decodedIdentity) {
    set(CURLOPT_CAINFO, nullptr);
    set(CURLOPT_CAPATH, nullptr);
  } else if (!request.caPem.empty()) {
    caBlob.data = const_cast<char*>(request.caPem.data());
    caBlob.len = request.caPem.size();
    caBlob.flags = CURL_BLOB_COPY;
    set(CURLOPT_CAINFO_BLOB, &caBlob);
    // Without this the built-in CA directory would be trusted beside the given CA.
    set(CURLOPT_CAPATH, nullptr);
  } else {
    // libcurl does not read these itself; honour them as the platform's tools do.
    std::string file = EnvironmentValue("SSL_CERT_FILE"), dir = EnvironmentValue("SSL_CERT_DIR");
    if (!file.empty()) set(CURLOPT_CAINFO, file.c_str());
    if (!dir.empty()) set(CURLOPT_CAPATH, dir.c_str());
    if (!file.empty() && dir.empty()) set(CURLOPT_CAPATH, nullptr);
    if (file.empty() && !dir.empty()) set(CURLOPT_CAINFO, nullptr);
    // A file or directory named in the environment replaces the system's roots, as it does
    // for OpenSSL's own default locations; the platform's store is asked only without one.
    // (Where libcurl imports a platform store it would otherwise skip the named file.)
    const long options = file.empty() && dir.empty() ? SystemRootsSslOptions() : 0;
    if (options != 0) set(CURLOPT_SSL_OPTIONS, options);
  }

  curl_blob certBlob{}, keyBlob{};
  if (!decodedIdentity && !request.clientCertPem.empty()) {
    certBlob = {const_cast<char*>(request.clientCertPem.data()), request.clientCertPem.size(), CURL_BLOB_COPY};
    keyBlob = {const_cast<char*>(request.clientKeyPem.data()), request.clientKeyPem.size(), CURL_BLOB_COPY};
    set(CURLOPT_SSLCERTTYPE, "PEM");
    set(CURLOPT_SSLCERT_BLOB, &certBlob);
    set(CURLOPT_SSLKEYTYPE, "PEM");
    set(CURLOPT_SSLKEY_BLOB, &keyBlob);
  }
}

// The error of a transfer that failed, naming the request and what went wrong.
Error transferError(const CurlLibrary& curl, const HttpRequest& request, const TransferOutcome& outcome,
                    const Collected& collected, const char* errorText) {
  std::string detail = !outcome.timedOut.empty() ? outcome.timedOut
                       : errorText[0]            ? std::string(errorText)
                                                 : std::string(curl.easy_strerror(outcome.code));
  if (collected.tooLarge) detail = ReplyTooLargeDetail(request.bodyLimit);
  if (collected.unwritten) detail = "the reply could not be written out";
  if (outcome.stale) detail = "the server closed the connection before the request was sent";
  if (outcome.notRepeated)
    detail = "the connection closed after the request was sent, before any reply; it is not sent again";
  const ErrorKind kind = outcome.stale    ? ErrorKind::kStaleConnection
                         : outcome.unsent ? ErrorKind::kUnsent
                                          : ErrorKind::kTransport;
  return Error(Textf("%s %s: %s", {request.method, request.url, detail}), kind);
}

// Runs the prepared transfer in a holder of the request's pool (given back afterwards with
// its connection), or in a holder of its own that closes with the exchange.
TransferOutcome PerformPooled(const CurlLibrary& curl, CURL* h, const HttpRequest& request, const TimeLimits& limits) {
  CURLM* holder = request.pool ? request.pool->Take(request.poolKey) : NewConnectionHolder();
  if (!holder) return TransferOutcome{CURLE_OUT_OF_MEMORY, "", false};
  // A request is sent once; GET and HEAD change nothing, so libcurl may send them again.
  const bool mayRepeat = request.method == "GET" || request.method == "HEAD";
  TransferOutcome outcome = RunTransfer(curl, holder, h, request.url, limits, request.gate, mayRepeat);
  if (outcome.abandoned) AbandonTransfer(holder, h);
  else if (request.pool) request.pool->Give(request.poolKey, holder);
  else CloseConnectionHolder(holder);
  return outcome;
}

}  // namespace

std::string CanonicalHeaderName(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& ch : out) {
    auto u = static_cast<unsigned char>(ch);
    ch = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
    upper = ch == '-';
  }
  return out;
}

Result<HttpResponse> SendHttp(const HttpRequest& request) {
  Result<HttpResponse> result;
  Result<const CurlLibrary*> library = LoadCurlLibrary();
  if (!library.ok()) {
    result.error =
        Error(Textf("%s %s: %s", {request.method, request.url, library.error->message}), ErrorKind::kTransport);
    return result;
  }
  const CurlLibrary& curl = *library.value;
  std::unique_ptr<CURL, EasyDeleter> easy(curl.easy_init(), EasyDeleter{&curl});
  if (!easy) {
    result.error = Error("cannot create an HTTP client");
    return result;
  }
  CURL* h = easy.get();
  Collected collected(request);
  char errorText[CURL_ERROR_SIZE] = {0};

  OptionSetter set(curl, h);
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "https,http");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, errorText);
  set(CURLOPT_HEADERFUNCTION, onHeader);
  set(CURLOPT_HEADERDATA, &collected);
  set(CURLOPT_WRITEFUNCTION, onBody);
  set(CURLOPT_WRITEDATA, &collected);

  // Without a pool, a new connection for this exchange, kept for no other.
  if (!request.pool) {
    set(CURLOPT_FRESH_CONNECT, 1L);
    set(CURLOPT_FORBID_REUSE, 1L);
  }

  // The time limits are the transfer loop's, which names what ran out. libcurl is still told
  // the whole time a connection may take (TCP and TLS): it gives each address of the host a
  // share of it when there are several, so an address that never answers leaves time for the
  // next one. The loop's own limits end the wait no later than libcurl's.
  const TimeLimits& limits = request.limits ? *request.limits : CurrentTimeLimits();
  set(CURLOPT_TIMEOUT, 0L);
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>((limits.connect + limits.handshake).count()));

  setMethod(set, request);
  const std::unique_ptr<curl_slist, ListDeleter> headers = headerList(curl, set, request);
  set(CURLOPT_HTTPHEADER, headers.get());
  setTrust(curl, h, set, request);
  if (!request.useEnvProxy) {
    // libcurl would otherwise take http_proxy/https_proxy from the environment.
    set(CURLOPT_PROXY, "");
    set(CURLOPT_NOPROXY, "*");
  }

  if (set.failed()) {
    result.error = Error(Textf("%s %s: %s", {request.method, request.url, *set.failed()}), ErrorKind::kUnsent);
    return result;
  }
  const TransferOutcome outcome = PerformPooled(curl, h, request, limits);
  if (outcome.abandoned) (void)easy.release();  // kept with its holder, never cleaned up
  if (outcome.code != CURLE_OK) {
    result.error = transferError(curl, request, outcome, collected, errorText);
    return result;
  }
  result.value = std::move(collected.response);
  return result;
}

}  // namespace qc
