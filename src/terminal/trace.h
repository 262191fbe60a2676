// The process-wide trace logger, chosen once at start-up from HALCYRA_TRACE.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "support/error.h"
#include "support/text_forms.h"

namespace qc {

class Printer {
 public:
  virtual ~Printer() = default;
  virtual void Print(std::initializer_list<FmtArg> v) = 0;
  virtual void Printf(std::string_view format, std::initializer_list<FmtArg> v) = 0;
  virtual void Println(std::initializer_list<FmtArg> v) = 0;
  // Closes the destination when it can be closed; a no-op otherwise.
  virtual MaybeError Close() { return std::nullopt; }
};

std::unique_ptr<Printer> NewLogger(const std::string& halcyraTrace);
std::unique_ptr<Printer> NewStdLogger();
std::unique_ptr<Printer> NewFileLogger(const std::string& path);

// Sets the process-wide logger from the environment; called once at start-up.
void InitLogger();
Printer& Logger();

}  // namespace qc
