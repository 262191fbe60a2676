/*
 * Turns a title and its values into one trace record.
 */
#include <string>
#include <vector>

#include "terminal/trace.h"

namespace qc {

void TraceLine(Printer& trace, std::string_view title, std::initializer_list<FmtArg> values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const FmtArg& value : values) texts.push_back(value.text());
  // The vector is a single operand, so Println itself adds one blank, after the title.
  trace.Println({std::string(title), texts});
}

}  // namespace qc
