// Text that comes from the service (names, reply bodies, logs, error bodies) as it is shown.
// A terminal obeys the control characters it is given (a changed window title, a cleared
// screen, a moved cursor), so on a terminal each one other than tab and newline is shown in a
// visible escaped form; anywhere else the bytes pass unchanged, as scripts read them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qc {

// The escaped form: "\a \b \f \r \v" for those controls, "\xNN" for the other controls below
// 0x20 and DEL, "\u00NN" for the C1 controls U+0080 to U+009F, and "\xNN" for each byte that is
// not part of valid UTF-8 (an 8-bit terminal reads some of those as C1 controls). Tab, newline
// and everything else pass as they are.
std::string EscapeControls(std::string_view text);

// Service text as it is shown on standard output: escaped when that is a terminal.
std::string ServiceText(std::string_view text);

// Hands the shown form of `text` to `write` in pieces: the text itself in one piece when
// nothing is escaped, else its escaped form a piece at a time, each piece no more than four
// times 64 KiB.
void ForEachShownPiece(std::string_view text, const std::function<void(std::string_view)>& write);

// Service text that arrives in pieces, such as a log written out as it is received: a UTF-8
// sequence split between two pieces is judged whole.
class ServiceTextStream {
 public:
  // Escapes when `escape`; otherwise every piece passes unchanged.
  explicit ServiceTextStream(bool escape);
  // Escapes when standard output is a terminal.
  static ServiceTextStream ForStdout();

  // The text to write for the next piece: the piece itself when nothing is escaped, else the
  // escaped text, valid until the next call. The start of a UTF-8 sequence whose end has not
  // arrived yet is held back for the next piece.
  std::string_view Take(std::string_view piece);
  // Whatever was held back, once no more pieces come.
  std::string Finish();

 private:
  bool escape_;
  std::string pending_;
  std::string out_;
};

}  // namespace qc
