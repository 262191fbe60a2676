// The info block's lines, aligned by a fresh tab writer per line.
#include "commands/info_line.h"

#include <chrono>
#include <cstdint>

#include "support/local_time.h"
#include "support/tab_writer.h"
#include "terminal/ui.h"

namespace qc {

std::string InfoLine(const std::string& title, const std::string& str) {
  TabWriter writer(/*minWidth=*/24, /*tabWidth=*/40, /*padding=*/1, ' ');
  writer.Write(title + "\t : " + str + "\n");
  return writer.Flush();
}

void PrintInfoLine(UI& ui, const std::string& title, const std::string& str) {
  std::string line = InfoLine(title, str);
  if (!line.empty() && line.back() == '\n') line.pop_back();  // Say ends the line itself
  ui.Say(line);
}

std::string InfoDateTime() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds);
  return FormatLocalTime(static_cast<int64_t>(seconds.count()), static_cast<int64_t>(nanos.count()),
                         /*withFraction=*/true);
}

}  // namespace qc
