// The terminal UI: the one channel for messages, markers, questions and tables.
// Operations take finished text: callers fill formats with textf first, so text from the
// service or from an error is never read as a format.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

class Table {
 public:
  virtual ~Table() = default;
  virtual void Add(std::vector<std::string> row) = 0;
  virtual void Print() = 0;
};

// What FailWithUsage needs of a parsed command line: the application's commands and the
// current command's name.
struct UsageCommand {
  std::string name, shortName, usage, description;
  std::vector<std::string> flags;
};
struct UsageContext {
  std::vector<UsageCommand> commands;
  std::string current;
};

class UI {
 public:
  virtual ~UI() = default;
  virtual std::string Ask(std::string_view message) = 0;
  virtual std::string AskForPassword(std::string_view message) = 0;
  virtual bool Confirm(std::string_view message) = 0;
  // Print the usage-error block with the command's help, then end the command with status 1.
  [[noreturn]] virtual void FailWithUsage(const UsageContext& context) = 0;
  // "FAILED" then raise the command failure carrying `message`.
  [[noreturn]] virtual void Failed(std::string_view message) = 0;
  // The "Incorrect Usage." block with `usage`, then end the command with status 1.
  [[noreturn]] virtual void FailedWithUsage(std::string_view usage) = 0;
  virtual void Ok() = 0;
  virtual void Prompt(std::string_view message) = 0;
  virtual void Say(std::string_view message) = 0;
  virtual std::unique_ptr<Table> MakeTable(std::vector<std::string> headers) = 0;
  virtual void Warn(std::string_view message) = 0;
};

// A UI over the given streams (borrowed, never closed). Each Say is one write.
std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out);

// The process-wide UI over standard input and standard output.
UI& StdUI();

}  // namespace qc
