// Small pieces shared by the handlers: the trace line writer, the start-up debug value, the
// standard failures, and address and list helpers.
#include "core/utils.h"

#include <cstdlib>
#include <string_view>

#include "config/locations.h"
#include "core/multi_cmd.h"
#include "core/service_request.h"
#include "terminal/color.h"
#include "terminal/trace.h"
#include "terminal/ui.h"

namespace qc {

// Stays false until InitProcess assigns it as its last step.
bool debugValue = false;

void debugLog(bool /*flag*/, const std::string& title, std::initializer_list<FmtArg> a) {
  // The line is written whatever the flag says; the trace logger alone decides where it goes.
  std::vector<std::string> values;
  values.reserve(a.size());
  for (const FmtArg& value : a) values.push_back(value.text());
  Logger().Println({title, values});
}

// Only these six exact spellings switch it on; "yes" or "tRUE" give false. An unset variable is
// read as empty text, because a string_view must not be built from a null pointer.
bool GetDefaultDebugValue() {
  const char* raw = std::getenv("CF_TRACE");
  std::string_view value = raw ? raw : "";
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (value == yes) return true;
  }
  return false;
}

void printErr() {
  StdUI().Failed(textf("Command was not supported. See '%s' for a list of supported commands.\n",
                       {CommandColor("halcyra qc help")}));
}

void authErr() {
  StdUI().Failed(
      textf("A problem occurred with your login state. Your session might have expired, or there might be a "
            "different problem. Use \"%s\" to log in again.",
            {CommandColor("halcyra login")}));
}

// Callers read a Result's value right after this call, so it must never return while e holds an
// error.
void check(const MaybeError& e) {
  if (!e) return;
  StdUI().Failed(e->message);
}

ParsedUrl urlParsing(const std::string& str) {
  ParsedUrl parsed;
  const bool hasScheme = str.starts_with("http");
  parsed.url = hasScheme ? str : "https://" + str;
  std::string_view rest = str;
  if (hasScheme) {
    if (rest.starts_with("https://")) rest.remove_prefix(8);
    if (rest.starts_with("http://")) rest.remove_prefix(7);
  }
  // The scheme has to be gone by now, or its own colon would be taken for the one before the port.
  size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) {
    parsed.api = rest;
  } else {
    parsed.api = rest.substr(0, colon);
    parsed.port = rest.substr(colon + 1);
  }
  return parsed;
}

// Gives the index of the first match. Index 0 is a hit, so compare the result with -1, which also
// stands for an empty list.
int intInSlice(int64_t a, const std::vector<int64_t>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == a) return static_cast<int>(i);
  }
  return -1;
}

std::string getHome() { return UserHomeDir(); }

// resourcePath must bring its own leading slash: "/x" gives vantoHost followed by ":8443/v3/x".
// The port is always added, so vantoHost must not carry one.
std::string MultiCmd::serviceUrl(const std::string& resourcePath) const {
  return vantoHost + ":" + nginx_port + "/" + Ver_Num + resourcePath;
}

}  // namespace qc
