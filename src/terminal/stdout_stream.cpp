// An output stream over standard output's buffer: the stream keeps no buffer of its own
// (standard output's buffer is below it, stdout_buffer.cpp); its flush writes what that buffer
// holds. A failure reaches the stream's user as the stream's bad state, never as an exception.
#include <ostream>
#include <streambuf>

#include "support/failure.h"
#include "terminal/console.h"

namespace qc {
namespace {

// No put area: every character or block goes straight to WriteStdoutWithoutRaising. Where
// WriteStdout would end the command, the buffer answers that nothing was written (a short
// count, or end of file for one character), as it does for a failed flush: the stream turns
// bad, and its user's EndCommandIfBroken ends the command.
class StdoutBuf : public std::streambuf {
 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return WriteStdoutWithoutRaising(std::string_view(s, static_cast<size_t>(n))) ? n : 0;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    return WriteStdoutWithoutRaising(std::string_view(&ch, 1)) ? c : traits_type::eof();
  }
  int sync() override { return TryFlushStdout() ? 0 : -1; }
};

}  // namespace

// Never destroyed: std::cerr is tied to it, and the standard streams are flushed at exit,
// after the static objects made on first use are gone.
std::ostream& StdoutStream() {
  static StdoutBuf* buf = new StdoutBuf;
  static std::ostream* stream = new std::ostream(buf);
  return *stream;
}

void EndCommandIfBroken(std::ostream& out) {
  if (!out.bad()) return;
  out.clear();
  throw CommandFailure::Silent(1);
}

}  // namespace qc
