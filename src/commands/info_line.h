// One line of the info block: the title padded to 24 characters (at least one blank after
// it), " : " and the value, written verbatim.
#pragma once

#include <string>

#include "terminal/ui.h"

namespace qc {

// The line's text, ending in a newline.
std::string InfoLine(const std::string& title, const std::string& str);

// Says InfoLine on `ui`.
void PrintInfoLine(UI& ui, const std::string& title, const std::string& str);

// The current local time as the Date/Time line shows it: fractional seconds only when they
// are not zero, then the zone's offset and abbreviation.
std::string InfoDateTime();

}  // namespace qc
