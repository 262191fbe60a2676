// What a command and the connection agent say to each other over the agent's socket: frames of
// one type byte, a four-byte big-endian length and that many bytes.
//
//   command -> agent   'Q' request: version, method, URL, headers, body, the time limits
//   agent -> command   'A' accepted (nothing was sent before it; nothing is sent again after it)
//                      'N' refused, with the reason (the command goes direct)
//                      'H' the reply's status line and headers
//                      'B' a piece of the reply's body, in order (pieces that arrive while the
//                          command reads the one before are joined, up to 256 KiB)
//                      'E' the reply is complete
//                      'X' the exchange failed after it was accepted: the error's kind and text
//   command -> agent   'V' ask for the kept answer of the newest-build check
//   agent -> command   'K' the kept answer (the version file's text), or 'U' none kept
//   command -> agent   'W' keep this answer of the newest-build check; answered 'A'
//
// The agent answers 'A' or 'N' before anything goes upstream; a command that has seen 'A'
// never sends the request itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/agent_socket.h"
#include "transport/http_client.h"

namespace qc {

inline constexpr std::uint32_t kAgentProtocolVersion = 1;
// The largest frame either side takes: a request with its headers and body, a reply's head.
inline constexpr std::uint32_t kLargestAgentFrame = std::uint32_t{1} << 20;
// The largest answer of the newest-build check that is kept (the check reads no more).
inline constexpr std::uint32_t kLargestKeptBuildAnswer = 4096;

struct Frame {
  char type = 0;
  std::string payload;
};

std::string FrameText(char type, std::string_view payload);
// Writes a frame's header, its type and the length of its payload, into the five bytes at
// `out`.
void PutFrameHeader(char* out, char type, size_t size);
// The header of a frame: type and length.
std::optional<std::pair<char, std::uint32_t>> FrameHeader(std::string_view fiveBytes);

// Reads one frame, waiting at most `limit` for each byte. kData with the frame; kFailed also
// for a frame that is no frame of this protocol (an unknown type, larger than `largest`).
struct FrameRead {
  LocalConnection::Read status = LocalConnection::Read::kFailed;
  Frame frame;
};
FrameRead ReadFrame(LocalConnection& connection, std::chrono::milliseconds limit,
                    std::uint32_t largest = kLargestAgentFrame);

// A request as the agent forwards it; `limits` taken from the command.
struct ForwardedRequest {
  std::string method, url, body;
  std::vector<std::pair<std::string, std::string>> headers;
  TimeLimits limits;
};

std::string RequestPayload(const HttpRequest& request, const TimeLimits& limits);
// Nothing when the payload is not a request of this version.
std::optional<ForwardedRequest> ParseRequestPayload(std::string_view payload);

std::string HeadPayload(const HttpResponse& head);
std::optional<HttpResponse> ParseHeadPayload(std::string_view payload);

std::string ErrorPayload(const Error& error);
std::optional<Error> ParseErrorPayload(std::string_view payload);

// Whether the agent forwards `method` to `path` (the URL's part after the service's origin):
// the methods and API paths the plug-in's commands use, nothing else.
bool IsForwardedPath(std::string_view method, std::string_view path);

}  // namespace qc
