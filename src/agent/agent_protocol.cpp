/*
 * Turns requests, reply heads and errors into payloads and back, and wraps them in frames. Writers
 * append numbers and length-prefixed texts; parsers take them through Fields in the same order, so
 * a writer and its parser must change together. A parser reads all its fields and asks whole()
 * once at the end, which turns down short and overlong payloads alike. ReadFrame serves both sides
 * of the connection.
 */
#include "agent/agent_protocol.h"

#include <algorithm>
#include <array>

namespace qc {
namespace {

// Most significant byte first: 300 is written as 00 00 01 2C.
void putNumber(std::string& out, std::uint32_t n) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
}

void putText(std::string& out, std::string_view text) {
  putNumber(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

// Reads the fields of a payload in order; any read beyond its end spoils it.
class Fields {
 public:
  // Holds only a view, so the payload must outlive this object.
  explicit Fields(std::string_view payload) : rest_(payload) {}
  // A short read gives 0 and sets a flag that is not cleared again, so parsers can read on and
  // check once.
  std::uint32_t number() {
    if (rest_.size() < 4) {
      spoiled_ = true;
      return 0;
    }
    std::uint32_t n = 0;
    // The cast keeps a byte such as 0xFF from being sign-extended over the bits already gathered.
    for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(rest_[static_cast<size_t>(i)]);
    rest_.remove_prefix(4);
    return n;
  }
  std::string text() {
    const std::uint32_t size = number();
    // The announced size is compared with what is left before anything is copied, so a false
    // length cannot cause a large allocation.
    if (spoiled_ || rest_.size() < size) {
      spoiled_ = true;
      return {};
    }
    std::string out(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return out;
  }
  // Every field read and nothing left over.
  bool whole() const { return !spoiled_ && rest_.empty(); }
  bool spoiled() const { return spoiled_; }

 private:
  std::string_view rest_;
  bool spoiled_ = false;
};

void putHeaders(std::string& out, const std::vector<std::pair<std::string, std::string>>& headers) {
  putNumber(out, static_cast<std::uint32_t>(headers.size()));
  for (const auto& [name, value] : headers) {
    putText(out, name);
    putText(out, value);
  }
}

std::vector<std::pair<std::string, std::string>> headersOf(Fields& fields) {
  std::vector<std::pair<std::string, std::string>> headers;
  const std::uint32_t count = fields.number();
  // The count comes from the peer; the loop stops once the payload runs out, however large the
  // count is.
  for (std::uint32_t i = 0; i < count && !fields.spoiled(); ++i) {
    std::string name = fields.text();
    std::string value = fields.text();
    headers.emplace_back(std::move(name), std::move(value));
  }
  return headers;
}

}  // namespace

void PutFrameHeader(char* out, char type, size_t size) {
  out[0] = type;
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
}

std::string FrameText(char type, std::string_view payload) {
  std::string out;
  out.reserve(5 + payload.size());
  out.resize(5);
  PutFrameHeader(out.data(), type, payload.size());
  out += payload;
  return out;
}

std::optional<std::pair<char, std::uint32_t>> FrameHeader(std::string_view fiveBytes) {
  if (fiveBytes.size() != 5) return std::nullopt;
  Fields fields(fiveBytes.substr(1));
  const std::uint32_t size = fields.number();
  if (!fields.whole()) return std::nullopt;
  return std::make_pair(fiveBytes[0], size);
}

FrameRead ReadFrame(LocalConnection& connection, std::chrono::milliseconds limit, std::uint32_t largest) {
  FrameRead read;
  char header[5];
  read.status = connection.ReadExactly(header, sizeof header, limit);
  // An end reported while reading the header stays kEnd, which Forward tells apart from garbage.
  if (read.status != LocalConnection::Read::kData) return read;
  const auto parsed = FrameHeader(std::string_view(header, sizeof header));
  constexpr std::string_view kTypes = "QANHBEXVKUW";
  // Type and size are checked before the payload is given room, so `largest` also bounds the
  // memory a peer can claim.
  if (!parsed || kTypes.find(parsed->first) == std::string_view::npos || parsed->second > largest) {
    read.status = LocalConnection::Read::kFailed;
    return read;
  }
  read.frame.type = parsed->first;
  read.frame.payload.resize(parsed->second);
  // Frames such as 'A' and 'E' have no payload, and nothing more is read for them.
  if (parsed->second > 0) read.status = connection.ReadExactly(read.frame.payload.data(), parsed->second, limit);
  // A frame cut short is no frame.
  if (read.status == LocalConnection::Read::kEnd) read.status = LocalConnection::Read::kFailed;
  return read;
}

std::string RequestPayload(const HttpRequest& request, const TimeLimits& limits) {
  std::string out;
  putNumber(out, kAgentProtocolVersion);
  putText(out, request.method);
  putText(out, request.url);
  putHeaders(out, request.headers);
  putText(out, request.body);
  // Keeps each limit positive and within 31 bits: 0 ms is sent as 1, and 30 days (2592000000 ms)
  // as 2147483647. The order is the one ParseRequestPayload reads.
  for (std::chrono::milliseconds limit : {limits.connect, limits.handshake, limits.stall})
    putNumber(out, static_cast<std::uint32_t>(std::clamp<long long>(limit.count(), 1, 0x7FFFFFFF)));
  return out;
}

std::optional<ForwardedRequest> ParseRequestPayload(std::string_view payload) {
  Fields fields(payload);
  // Checked before the other fields, whose layout is known only for this version.
  if (fields.number() != kAgentProtocolVersion) return std::nullopt;
  ForwardedRequest request;
  request.method = fields.text();
  request.url = fields.text();
  request.headers = headersOf(fields);
  request.body = fields.text();
  request.limits.connect = std::chrono::milliseconds(fields.number());
  request.limits.handshake = std::chrono::milliseconds(fields.number());
  request.limits.stall = std::chrono::milliseconds(fields.number());
  if (!fields.whole()) return std::nullopt;
  return request;
}

std::string HeadPayload(const HttpResponse& head) {
  std::string out;
  putNumber(out, static_cast<std::uint32_t>(head.code));
  putText(out, head.statusLine);
  putHeaders(out, head.headers);
  return out;
}

std::optional<HttpResponse> ParseHeadPayload(std::string_view payload) {
  Fields fields(payload);
  HttpResponse head;
  head.code = static_cast<int>(fields.number());
  head.statusLine = fields.text();
  head.headers = headersOf(fields);
  // The range also catches numbers that turn negative in the cast to int, such as 0xFFFFFFFF.
  if (!fields.whole() || head.code < 100 || head.code > 999) return std::nullopt;
  return head;
}

std::string ErrorPayload(const Error& error) {
  std::string out;
  putText(out, ErrorKindName(error.kind));
  putText(out, error.message);
  return out;
}

std::optional<Error> ParseErrorPayload(std::string_view payload) {
  Fields fields(payload);
  std::string kind = fields.text();
  std::string message = fields.text();
  if (!fields.whole()) return std::nullopt;
  return Error(std::move(message), ErrorKindNamed(kind));
}

bool IsForwardedPath(std::string_view method, std::string_view path) {
  constexpr std::array<std::string_view, 5> methods = {"GET", "POST", "PUT", "PATCH", "DELETE"};
  if (std::find(methods.begin(), methods.end(), method) == methods.end()) return false;
  // The API's resources: containers (groups, addresses, usage, messages...), volumes and the
  // registry's namespaces. No dot segment, no fragment, no control character or blank.
  constexpr std::array<std::string_view, 3> prefixes = {"/v3/containers/", "/v3/volumes/", "/v3/registry/namespaces"};
  // The last prefix has no closing slash, so "/v3/registry/namespaces" itself matches, with or
  // without a query.
  if (std::none_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return path.starts_with(p); }))
    return false;
  if (std::any_of(path.begin(), path.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '#' || c == '\\'; }))
    return false;
  // Dot segments matter only in the path; "/../" inside a query value is let through.
  const std::string_view beforeQuery = path.substr(0, path.find('?'));
  for (std::string_view dot : {"/./", "/../"})
    if (beforeQuery.find(dot) != std::string_view::npos) return false;
  // A dot segment at the very end has no slash after it, so the search above misses it.
  return !beforeQuery.ends_with("/.") && !beforeQuery.ends_with("/..");
}

}  // namespace qc
