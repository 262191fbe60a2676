// The one failure type that ends a command. Raised by UI::Failed, the host guards, usage
// errors and the option parser; caught only by the dispatcher, which prints its text (or, for
// an integer text, exits with that status silently; for the quiet text, exits 1 silently).
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace qc {

// The guards' marker: the dispatcher ends the process with status 1 and prints nothing more.
inline constexpr const char* kQuietFailure = "This shouldn't print anything";

class CommandFailure : public std::exception {
 public:
  explicit CommandFailure(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const { return text_; }

  // A failure that ends the process with `status` and prints nothing more.
  static CommandFailure exitWith(int status) { return CommandFailure(std::to_string(status)); }

 private:
  std::string text_;
};

}  // namespace qc
