// The terminal UI: messages, markers, questions and tables for the user (standard output in
// the plug-in). Not the only writer there: init's progress lines and instructions, help, the
// logs body, the metadata reply and the failure a run prints go to standard output directly
// (console.h's WriteStdout).
// Operations take finished text: callers fill formats with Textf first, so text from the
// service or from an error is never read as a format.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/table.h"

namespace qc {

class Console;

class UI {
 public:
  virtual ~UI() = default;
  // Writes an empty line and the question (message, ">" and a blank) to the process's
  // standard output, reads one line; "" on a read error or input ending before a newline.
  virtual std::string Ask(std::string_view message) = 0;
  // As Ask with echo off; "" without writing anything when standard input is not a terminal.
  virtual std::string AskForPassword(std::string_view message) = 0;
  // Ask; true exactly for the answers "y" and "yes" in any letter case.
  virtual bool Confirm(std::string_view message) = 0;
  virtual void Ok() = 0;
  virtual void Prompt(std::string_view message) = 0;
  // The message and a newline, handed to the stream in one piece.
  virtual void Say(std::string_view message) = 0;
  // Text from the service as it is shown (terminal/service_text.h) and a newline. A long text is
  // escaped piece by piece as it is written, so its escaped form (up to four times its size) is
  // never held whole.
  virtual void SayServiceText(std::string_view text) = 0;
  virtual std::unique_ptr<Table> MakeTable(std::vector<std::string> headers) = 0;
  virtual void Warn(std::string_view message) = 0;
};

// A UI over the given streams (borrowed, never closed). Each Say is one piece of the stream. Output that
// cannot be written ends the command (CommandFailure::Silent(1), console.h), from Say, a
// table's Print or a question alike.
std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out);
// The same with the console whose echo AskForPassword switches off.
std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, std::unique_ptr<Console> console);

// The process-wide UI over standard input and standard output (StdoutStream, held by standard
// output's buffer until a flush point, console.h); built on first use, which start-up makes happen before any command.
UI& StdUI();

}  // namespace qc
