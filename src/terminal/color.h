// ANSI colouring of terminal text, decided once at start-up from NO_COLOR and HALCYRA_COLOR.
#pragma once

#include <string>
#include <string_view>

namespace qc {

using Color = int;

// Process-wide state of the colour decision.
extern std::string UserAskedForColors;  // "" by default
extern bool OsSupportsColors;           // false
extern bool TerminalSupportsColors;     // isatty(1), set at start-up

void InitColorSupport();
bool ColorsEnabled();
std::string ColorizeBold(std::string_view message, Color color);
std::string HeaderColor(std::string_view message);
std::string CommandColor(std::string_view message);
std::string FailureColor(std::string_view message);
std::string SuccessColor(std::string_view message);
std::string PromptColor(std::string_view message);
std::string TableContentHeaderColor(std::string_view message);
std::string WarningColor(std::string_view message);
std::string Decolorize(std::string_view message);

}  // namespace qc
