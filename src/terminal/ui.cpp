// TerminalUi: messages, markers, usage errors and questions over two borrowed streams.
#include "terminal/ui.h"

#include <iostream>
#include <string>

#include "support/failure.h"
#include "terminal/color.h"
#include "terminal/console.h"
#include "terminal/service_text.h"

namespace qc {
namespace {

std::string trimSpace(const std::string& s) {
  const char* blanks = " \t\r\n";
  size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::string asciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

class TerminalUi : public UI {
 public:
  TerminalUi(std::istream& in, std::ostream& out, std::unique_ptr<Console> console)
      : stdin_(in), out_(out), console_(std::move(console)) {}

  std::string Ask(std::string_view message) override {
    std::string question = "\n";
    question.append(message);
    question += PromptColor(">");
    question += ' ';
    WriteStdout(question);
    FlushStdout();  // the question is seen before its answer is waited for
    std::string line;
    // A line must end in a newline: input that ends before one is discarded.
    if (!std::getline(stdin_, line) || stdin_.eof()) return "";
    return trimSpace(line);
  }

  std::string AskForPassword(std::string_view message) override {
    if (!console_->QueryInputMode()) return "";
    MaybeError echoError = console_->DisableInputEcho();
    // However the question ends: end the line typed blind, then restore the input mode.
    struct Closing {
      TerminalUi& ui;
      ~Closing() {
        try {
          ui.Say("");
        } catch (const CommandFailure&) {
          // Output that failed is remembered and reported; the input mode must come back.
        }
        ui.console_->RestoreInputMode();
      }
    } closing{*this};
    if (echoError) return "";
    return Ask(message);
  }

  bool Confirm(std::string_view message) override {
    std::string answer = asciiLower(Ask(message));
    return answer == "y" || answer == "yes";
  }

  void Ok() override { Say(SuccessColor("OK")); }
  void Prompt(std::string_view message) override { Say(PromptColor(message)); }
  void Warn(std::string_view message) override { Say(WarningColor(message)); }

  // A short line is handed over in one piece; a long message (a log body of many megabytes) is
  // handed over as it is and its newline after it, so it is never copied.
  void Say(std::string_view message) override {
    constexpr size_t kCopyLimit = 64 * 1024;
    if (message.size() < kCopyLimit) {
      std::string line(message);
      line += '\n';
      out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    } else {
      out_.write(message.data(), static_cast<std::streamsize>(message.size()));
      out_.put('\n');
    }
    EndCommandIfBroken(out_);
  }

  void SayServiceText(std::string_view text) override {
    constexpr size_t kPieceLimit = 64 * 1024;
    if (text.size() < kPieceLimit) {
      Say(ServiceText(text));
      return;
    }
    ForEachShownPiece(text, [&](std::string_view piece) {
      out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      EndCommandIfBroken(out_);
    });
    out_.put('\n');
    EndCommandIfBroken(out_);
  }

  std::unique_ptr<Table> MakeTable(std::vector<std::string> headers) override {
    return NewPrintableTable(out_, std::move(headers));
  }

 private:
  std::istream& stdin_;
  std::ostream& out_;
  std::unique_ptr<Console> console_;
};

}  // namespace

std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, std::unique_ptr<Console> console) {
  return std::make_unique<TerminalUi>(in, out, std::move(console));
}

std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out) { return NewUI(in, out, NewConsole()); }

UI& StdUI() {
  static std::unique_ptr<UI> ui = NewUI(std::cin, StdoutStream());
  return *ui;
}

}  // namespace qc
