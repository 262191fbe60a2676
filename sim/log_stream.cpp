#include "log_stream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace qc::sim {
namespace {

// Logs below this size are answered whole; larger ones are sent in pieces of kPiece bytes.
constexpr size_t kWholeBelow = 1024 * 1024;
constexpr size_t kPiece = 64 * 1024;

// Line `number` of a generated log: a fixed text, the number (modulo 10^10) in ten digits and a
// newline, so every line has the same length. Written by hand: formatting each line with
// printf made the simulator, not the client, set the pace of a log of gigabytes.
constexpr std::string_view kLineText = "2024-01-01T00:00:00Z generated container log line, padded to a round length ";
constexpr size_t kLineDigits = 10;
constexpr size_t kLineLength = kLineText.size() + kLineDigits + 1;

void writeGeneratedLine(size_t number, char* line) {
  std::memcpy(line, kLineText.data(), kLineText.size());
  for (size_t i = kLineDigits; i-- > 0; number /= 10) line[kLineText.size() + i] = static_cast<char>('0' + number % 10);
  line[kLineLength - 1] = '\n';
}

size_t logSize(const Container& c, bool wantStderr) {
  if (wantStderr) return c.stderrLog.size();
  return c.generatedStdoutBytes > 0 ? static_cast<size_t>(c.generatedStdoutBytes) : c.stdoutLog.size();
}

std::string logPiece(const Container& c, bool wantStderr, size_t offset, size_t length) {
  if (!wantStderr && c.generatedStdoutBytes > 0) return GeneratedLogPiece(offset, length);
  return (wantStderr ? c.stderrLog : c.stdoutLog).substr(offset, length);
}

}  // namespace

std::string GeneratedLogPiece(size_t offset, size_t length) {
  std::string out;
  out.reserve(length);
  size_t number = offset / kLineLength, at = offset % kLineLength;
  char line[kLineLength];
  while (out.size() < length) {
    writeGeneratedLine(number++, line);
    out.append(line + at, std::min(kLineLength - at, length - out.size()));
    at = 0;
  }
  return out;
}

void ReplyLog(Call& c, const std::string& ref, bool wantStderr) {
  bool found = false;
  size_t size = 0;
  std::string id, whole;
  c.sim.store.withSpace(c.space, [&](Space& s) {
    const Container* ct = s.findContainer(ref);
    if (!ct) return;
    found = true;
    id = ct->id;
    size = logSize(*ct, wantStderr);
    if (size < kWholeBelow) whole = logPiece(*ct, wantStderr, 0, size);
  });
  if (!found) return ReplyText(c.res, 404, "No such container: " + ref + "\n");
  if (size < kWholeBelow) return ReplyText(c.res, 200, whole);
  c.res.status = 200;
  Store& store = c.sim.store;
  c.res.set_content_provider(
      size, "text/plain; charset=utf-8",
      [&store, space = c.space, id, wantStderr](size_t offset, size_t length, httplib::DataSink& sink) {
        std::string piece;
        // Only the piece is copied under the lock; the network write happens outside it.
        const bool there = store.withSpace(space, [&](Space& s) {
          const Container* ct = s.findContainer(id);
          if (!ct || offset >= logSize(*ct, wantStderr)) return false;
          piece = logPiece(*ct, wantStderr, offset, std::min({length, kPiece, logSize(*ct, wantStderr) - offset}));
          return true;
        });
        return there && sink.write(piece.data(), piece.size());
      });
}

}  // namespace qc::sim
