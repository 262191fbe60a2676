// Drives one libcurl transfer to its end under the time limits: a connection that does not
// stand within the connect limit, a TLS handshake that does not end within its limit and a
// transfer that neither sends nor receives for the stall limit are ended, each with a text
// that says what timed out and against which host. With a gate, the request waits once its
// connection stands until the gate opens; a closed gate ends the transfer unsent, and so does
// a connection the server dropped while the request waited (`stale`: the caller may send the
// request anew over a new connection). Any byte that arrives restarts the stall clock.
// A transfer ended before its connection stands may still be looking up the host's name, a
// wait no call can cut short (the system's lookup runs to its own end): it is left behind
// (`abandoned`) instead of being waited for, and its handles must not be used again.
#pragma once

#include <string>
#include <string_view>

#include <curl/curl.h>

#include "transport/curl_library.h"
#include "transport/time_limits.h"
#include "transport/transfer_gate.h"

namespace qc {

struct [[nodiscard]] TransferOutcome {
  CURLcode code = CURLE_OK;
  // Not empty when a time limit ended the transfer, e.g. "connecting to h:8443 timed out
  // after 30 s".
  std::string timedOut;
  // The gate closed before the request was sent, or the connection died while it waited.
  bool unsent = false;
  // The connection was found closed by the server when the request was let go; nothing was sent.
  bool stale = false;
  // The request went out over a kept connection that closed before any reply, and libcurl's
  // sending it again over a new one was refused (RunTransfer's `mayRepeat`).
  bool notRepeated = false;
  // The transfer was left behind before its connection stood: `holder` and `easy` stay as they
  // are, neither removed nor cleaned up (AbandonTransfer in transport/connection_pool.h keeps them).
  bool abandoned = false;
};

// Runs `easy` in `holder` (a multi handle, which keeps the connection afterwards). Sets the
// easy handle's connection callback (CURLOPT_PREREQFUNCTION) itself. When a kept connection
// closes before any reply, libcurl sends the request again over a new one: allowed only when
// `mayRepeat` (a request that changes nothing); otherwise the transfer ends `notRepeated`.
TransferOutcome RunTransfer(const CurlLibrary& curl, CURLM* holder, CURL* easy, std::string_view url,
                            const TimeLimits& limits, TransferGate* gate, bool mayRepeat);

// "host:port" of a URL, the scheme's port when none is named.
std::string UrlHostPort(std::string_view url);

}  // namespace qc
