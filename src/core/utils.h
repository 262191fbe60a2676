// Small pieces shared by the handlers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/error.h"
#include "support/text_forms.h"

namespace qc {

extern bool debugValue;  // set once at start-up from GetDefaultDebugValue

// One trace line: title, a blank, then the values in brackets.
void debugLog(bool flag, const std::string& title, std::initializer_list<FmtArg> a);
bool GetDefaultDebugValue();

[[noreturn]] void printErr();
[[noreturn]] void authErr();
// Ends the command with the error's message shown verbatim; returns when there is none.
void check(const MaybeError& e);

struct ParsedUrl {
  std::string url, api, port;
};
ParsedUrl urlParsing(const std::string& str);
int intInSlice(int64_t a, const std::vector<int64_t>& list);
std::string getHome();

}  // namespace qc
