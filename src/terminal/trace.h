// The process-wide trace logger, chosen once at start-up from HALCYRA_TRACE.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "support/error.h"
#include "support/text_forms.h"

namespace qc {

// What traced secrets (tokens, API keys, private keys) are replaced by.
inline constexpr const char* kPrivateDataHidden = "[PRIVATE DATA HIDDEN]";

class Printer {
 public:
  virtual ~Printer() = default;
  // Operands' text forms joined, a blank between two operands when neither is text.
  virtual void Print(std::initializer_list<FmtArg> v) = 0;
  // The format filled from the operands (Textf).
  virtual void Printf(std::string_view format, std::initializer_list<FmtArg> v) = 0;
  // Operands' text forms joined by blanks.
  virtual void Println(std::initializer_list<FmtArg> v) = 0;
  // Closes the destination when it can be closed; a no-op otherwise.
  virtual MaybeError Close() { return std::nullopt; }
  // False for a logger that discards everything.
  virtual bool Records() const { return true; }
};

// Each record ends in exactly one added newline (none added when it already ends in one) and
// is written in one write under the logger's lock.
std::unique_ptr<Printer> NewLogger(const std::string& halcyraTrace);  // "", "false": discard
std::unique_ptr<Printer> NewStdLogger();                              // standard error
// Appends to `path` (created 0666, never truncated); on failure says so on standard error and
// returns the standard-error logger.
std::unique_ptr<Printer> NewFileLogger(const std::string& path);

// One trace record: the title, a blank, then the values' texts as a list ("[a b]").
void TraceLine(Printer& trace, std::string_view title, std::initializer_list<FmtArg> values);

// Sets the process-wide logger from the environment; called once at start-up.
void InitLogger();
// Turns the process-wide trace on, to standard error, when HALCYRA_TRACE left it off; a trace
// already on keeps its destination. Called before any other thread traces.
void StartStandardErrorTrace();
// The process-wide logger; discards until InitLogger has run. The same object for the whole
// run: StartStandardErrorTrace changes where it writes, not which logger callers hold.
Printer& Logger();

}  // namespace qc
