// The one failure that ends a command: its exit status, the message the user sees and whether
// a "FAILED" line leads it. Any layer may raise it; only the dispatcher catches and prints it,
// so every failed command ends the same way.
#pragma once

#include <exception>
#include <string>

namespace qc {

class CommandFailure : public std::exception {
 public:
  // "FAILED", then the message on the lines below; status 1.
  static CommandFailure Failed(std::string message);
  // The message alone; status 1.
  static CommandFailure Message(std::string message);
  // "FAILED", then that memory ran out; status 1. Made before it is needed, it raises nothing
  // when moved.
  static CommandFailure OutOfMemory();
  // Nothing more is printed (the command has said what went wrong); the given status.
  static CommandFailure Silent(int status = 1);

  int status() const { return status_; }
  bool leadsWithFailed() const { return failedLine_; }
  bool hasMessage() const { return hasMessage_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  CommandFailure(int status, std::string message, bool failedLine, bool hasMessage);

  int status_;
  std::string message_;
  bool failedLine_;
  bool hasMessage_;
};

}  // namespace qc
