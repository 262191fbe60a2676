// The option parser of the plug-in's commands: "-name"/"--name", values after "=" or as the
// next word, booleans only with "=", integers with sign, 0x and leading-0 forms, repeatable
// list options, "--" ending options. On an error it writes one line and the usage listing to
// standard error and raises the failure that ends the process with status 2; so do -h/-help.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace qc {

class OptionSet {
 public:
  explicit OptionSet(std::string name);
  ~OptionSet();
  OptionSet(const OptionSet&) = delete;
  OptionSet& operator=(const OptionSet&) = delete;

  // Two names may share one target; each registration sets the target to its default.
  void String(std::string* target, const std::string& name, const std::string& def, const std::string& usage);
  void Int(int64_t* target, const std::string& name, int64_t def, const std::string& usage);
  void Bool(bool* target, const std::string& name, bool def, const std::string& usage);
  // Each occurrence appends one value, so an empty list means the option never occurred.
  // Its default text in the usage listing is empty ("  -env=: ...").
  void List(std::vector<std::string>* target, const std::string& name, const std::string& usage);

  // Parses `args` (without the command words before the options). Returns the non-option
  // words. Errors and help requests print to `err` and throw the silent command failure with status 2.
  std::vector<std::string> Parse(const std::vector<std::string>& args);

  // The usage listing ("Usage of NAME:" and one line per option by name).
  std::string Usage() const;

  // Where errors and the usage listing go; standard error by default.
  void SetErrorStream(std::ostream* err);

  // Which options were given on the command line, by name.
  bool WasSet(const std::string& name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qc
