#include "transport/transfer_loop.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "transport/socket_state.h"
#include "support/text_forms.h"

namespace qc {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the connection callback saw: when the connection stood (TCP and TLS done, or a kept
// connection picked) and the request was let go, and whether it was held back for good.
struct Readiness {
  TransferGate* gate = nullptr;
  std::optional<Clock::time_point> sendingSince;
  bool unsent = false;
  bool stale = false;
  // Whether libcurl may send the request a second time (see onConnected), and whether it tried
  // when it may not.
  bool mayRepeat = true;
  bool repeatRefused = false;
  // The sockets libcurl made for this transfer (one per address tried): libcurl names the
  // connection's socket only once the transfer has ended, so it is found among these by its
  // local port.
  std::vector<curl_socket_t> sockets;
};

int onSocket(void* user, curl_socket_t socket, curlsocktype) {
  static_cast<Readiness*>(user)->sockets.push_back(socket);
  return CURL_SOCKOPT_OK;
}

// A held request is let go only over a connection the server has not closed meanwhile.
bool connectionDropped(const Readiness& ready, int localPort) {
  for (curl_socket_t socket : ready.sockets)
    if (localPort != 0 && LocalPort(socket) == localPort) return PeerHasClosed(socket);
  return false;
}

int onConnected(void* user, char*, char*, int, int localPort) {
  auto* ready = static_cast<Readiness*>(user);
  // Called again for one transfer, this is libcurl sending the request anew over a new
  // connection because the kept one it went out on closed before any reply. The server may
  // have acted on it all the same: only a request that changes nothing goes out twice.
  if (ready->sendingSince && !ready->mayRepeat) {
    ready->repeatRefused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  if (ready->gate && !ready->gate->WaitToSend()) {
    ready->unsent = true;
    return CURL_PREREQFUNC_ABORT;
  }
  if (ready->gate && connectionDropped(*ready, localPort)) {
    ready->unsent = true;
    ready->stale = true;
    return CURL_PREREQFUNC_ABORT;
  }
  ready->sendingSince = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// Bytes sent and received so far, headers included: any change is progress.
curl_off_t bytesMoved(const CurlLibrary& curl, CURL* easy) {
  long requestSize = 0, headerSize = 0;
  curl_off_t up = 0, down = 0;
  curl.easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestSize);
  curl.easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headerSize);
  curl.easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
  curl.easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
  return requestSize + headerSize + up + down;
}

// Tracks which limit applies now and whether it has run out.
class LimitWatch {
 public:
  LimitWatch(const CurlLibrary& curl, CURL* easy, std::string_view url, const TimeLimits& limits,
             const Readiness& ready)
      : curl_(curl), easy_(easy), url_(url), limits_(limits), ready_(ready), start_(Clock::now()) {}

  // Bytes reached or left the connection at `now` (a socket was ready), whether or not libcurl
  // counts them yet: a byte of a status line, a header line or a chunk's framing is progress too.
  void Moved(Clock::time_point now) {
    socketEvent_ = true;
    lastSocketEvent_ = now;
  }

  // Whether the connection has come to stand: the last Check saw its TCP connection, or its
  // request was let go.
  bool connectionStood() const { return tcpStanding_ || ready_.sendingSince.has_value(); }

  // The deadline of the phase the transfer is in; sets `timedOut` when it has passed.
  Clock::time_point Check(Clock::time_point now, std::string& timedOut) {
    Clock::time_point deadline;
    if (ready_.sendingSince) {
      const curl_off_t moved = bytesMoved(curl_, easy_);
      if (socketEvent_ && lastSocketEvent_ >= *ready_.sendingSince) lastMove_ = std::max(lastMove_, lastSocketEvent_);
      socketEvent_ = false;
      if (!moving_ || moved != movedBytes_) {
        moving_ = true;
        movedBytes_ = moved;
        lastMove_ = std::max(now, *ready_.sendingSince);
      }
      deadline = lastMove_ + limits_.stall;
      if (now >= deadline)
        timedOut = Textf("the transfer with %s stalled: nothing was sent or received for %s",
                         {UrlHostPort(url_), DurationText(limits_.stall)});
      return deadline;
    }
    if (!tcpStanding_) {
      // libcurl names the local port once the TCP connection stands (its connect time only
      // once the TLS handshake has ended too).
      long localPort = 0;
      curl_.easy_getinfo(easy_, CURLINFO_LOCAL_PORT, &localPort);
      tcpStanding_ = localPort != 0;
      tcpSince_ = now;
    }
    if (!tcpStanding_) {
      deadline = start_ + limits_.connect;
      if (now >= deadline)
        timedOut = Textf("connecting to %s timed out after %s", {UrlHostPort(url_), DurationText(limits_.connect)});
      return deadline;
    }
    deadline = tcpSince_ + limits_.handshake;
    if (now >= deadline)
      timedOut =
          Textf("the TLS handshake with %s timed out after %s", {UrlHostPort(url_), DurationText(limits_.handshake)});
    return deadline;
  }

 private:
  const CurlLibrary& curl_;
  CURL* easy_;
  std::string_view url_;
  const TimeLimits& limits_;
  const Readiness& ready_;
  const Clock::time_point start_;
  bool tcpStanding_ = false;
  Clock::time_point tcpSince_{};
  bool moving_ = false;  // the request has been let go and its bytes are counted
  Clock::time_point lastMove_{};
  curl_off_t movedBytes_ = 0;
  bool socketEvent_ = false;  // a socket was ready at lastSocketEvent_, since the last Check
  Clock::time_point lastSocketEvent_{};
};

// The longest single wait: libcurl's own timers shorten it further.
constexpr milliseconds kLongestWait{1000};

}  // namespace

std::string UrlHostPort(std::string_view url) {
  const size_t schemeEnd = url.find("://");
  const std::string_view scheme = schemeEnd == std::string_view::npos ? "https" : url.substr(0, schemeEnd);
  std::string_view rest = schemeEnd == std::string_view::npos ? url : url.substr(schemeEnd + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  const size_t colon = rest.rfind(':');
  const bool hasPort = colon != std::string_view::npos && rest.find(']', colon) == std::string_view::npos;
  if (hasPort) return std::string(rest);
  return std::string(rest) + (scheme == "http" ? ":80" : ":443");
}

TransferOutcome RunTransfer(const CurlLibrary& curl, CURLM* holder, CURL* easy, std::string_view url,
                            const TimeLimits& limits, TransferGate* gate, bool mayRepeat) {
  TransferOutcome outcome;
  Readiness ready;
  ready.gate = gate;
  ready.mayRepeat = mayRepeat;
  // Without the callbacks a held request could not be held: nothing is started.
  for (CURLcode code :
       {curl.easy_setopt(easy, CURLOPT_PREREQFUNCTION, onConnected), curl.easy_setopt(easy, CURLOPT_PREREQDATA, &ready),
        curl.easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, onSocket),
        curl.easy_setopt(easy, CURLOPT_SOCKOPTDATA, &ready)}) {
    if (code == CURLE_OK) continue;
    outcome.code = code;
    outcome.unsent = true;
    return outcome;
  }
  if (CURLMcode code = curl.multi_add_handle(holder, easy); code != CURLM_OK) {
    outcome.code = code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
    outcome.unsent = true;
    return outcome;
  }
  if (gate) gate->SetWake([&curl, holder] { curl.multi_wakeup(holder); });

  LimitWatch watch(curl, easy, url, limits, ready);
  bool done = false;
  for (;;) {
    int running = 0;
    curl.multi_perform(holder, &running);
    int left = 0;
    while (CURLMsg* message = curl.multi_info_read(holder, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        outcome.code = message->data.result;
        done = true;
      }
    }
    if (done) break;
    if (gate && gate->closed() && !ready.sendingSince) {
      outcome.code = CURLE_ABORTED_BY_CALLBACK;
      outcome.unsent = true;
      break;
    }
    const Clock::time_point now = Clock::now();
    const Clock::time_point deadline = watch.Check(now, outcome.timedOut);
    if (!outcome.timedOut.empty()) {
      outcome.code = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    const auto wait = std::clamp(std::chrono::ceil<milliseconds>(deadline - now), milliseconds(0), kLongestWait);
    int events = 0;
    curl.multi_poll(holder, nullptr, 0, static_cast<int>(wait.count()), &events);
    if (events > 0) watch.Moved(Clock::now());
  }
  if (ready.unsent) outcome.unsent = true;
  if (ready.stale) outcome.stale = true;
  if (ready.repeatRefused) outcome.notRepeated = true;
  if (gate) gate->SetWake(nullptr);
  // Ended before its connection stood: removing it would wait for a name lookup that may still
  // run for as long as the system's resolver tries.
  if (!done && !watch.connectionStood()) {
    outcome.abandoned = true;
    return outcome;
  }
  curl.multi_remove_handle(holder, easy);
  return outcome;
}

}  // namespace qc
